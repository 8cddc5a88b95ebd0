// The page by keyboard, as one table for both engines: the browser suite (e2e/page-keys.test.mjs,
// Chromium) and the real window's (tests/e2e/page-keys.test.mjs, WebKitGTK) run the same cases.
// Keys are named as the browser names them ("Escape", "ArrowDown"); each suite presses them its way.

/** The sidebar's pages in the order the tests go through them, each after the one before was scrolled. */
export const VIEW_ROUND = ["Board", "Routines", "Reports", "Notes", "Settings", "Today"];

/** The overlays, by the element that is the overlay itself. */
export const OVERLAYS = {
  sheet: ".task-sheet",
  routine: ".qlm-dialog",
  assistant: ".ask-sheet",
};

/**
 * Escape from a control of an overlay. Each case focuses `control` (found by findControl), presses
 * `keys` in it first, if any, then Escape until the overlay has closed: `presses` is how many that
 * takes. With nothing edited or open, one; a field with an edit in progress takes the first to put
 * the stored value back (`restores`: it shows again what it showed before the keys), a list open
 * takes it to close.
 */
export const ESCAPE_CASES = [
  ...[
    "Title",
    "In progress",
    "Start",
    "Priority",
    "When",
    "Due",
    "Estimate",
    "Remind me",
    "In 1 hour",
    "Project",
    "Notes",
    "Attach files",
    "Add an update",
    "Delete task",
    "Close",
  ].map((control) => ({ overlay: "sheet", control, presses: 1 })),
  { overlay: "sheet", control: "Title", keys: ["x"], presses: 2, restores: true },
  { overlay: "sheet", control: "Project", keys: ["x"], presses: 2, restores: true },
  { overlay: "sheet", control: "Due", keys: ["1"], presses: 2, restores: true },
  { overlay: "sheet", control: "Priority", keys: ["ArrowDown"], presses: 2 },
  ...["What", "Mon", "Weekdays", "Remind me at", "Takes about", "Priority", "Project", "Cancel", "Close"].map((control) => ({
    overlay: "routine",
    control,
    presses: 1,
  })),
  { overlay: "routine", control: "What", keys: ["x"], presses: 1 },
  ...["Tell Quillmark AI what to plan", "Plan my day", "Close"].map((control) => ({ overlay: "assistant", control, presses: 1 })),
];

/**
 * The date and time fields, each in the overlay it stands in. Space in one, alone or with any of
 * SPACE_MODIFIERS, opens no picker and leaves the overlay where it stood: in WebKitGTK each of them
 * opened the date fields' calendar, whose keys start off the day it shows, and Space alone scrolled
 * the sheet; Chromium opens its pickers on Space, the time's too. The parts are typed instead.
 */
export const DATE_FIELDS = [
  { overlay: "sheet", control: "Due" },
  { overlay: "sheet", control: "Remind me" },
  { overlay: "routine", control: "Remind me at" },
];

/** The modifiers Space is pressed with in the date fields, after Space alone. */
export const SPACE_MODIFIERS = ["Shift", "Control", "Alt"];

/** The fields where Enter saves; focus stays in them, and Tabs after it stay in the sheet. */
export const ENTER_FIELDS = ["Title", "Project"];

/** How many Tabs after Enter must not leave the sheet. */
export const TABS_AFTER_ENTER = 4;

/**
 * In the page: the control inside the element matching `rootSelector` named `name` by its
 * aria-label, its label, the element that labels it, or its text. One argument, [rootSelector,
 * name], as both drivers pass it.
 */
export function findControl([rootSelector, name]) {
  const text = (el) => el?.textContent.trim() ?? "";
  const names = (el) => [
    el.getAttribute("aria-label"),
    ...[...(el.labels ?? [])].map(text),
    ...(el.getAttribute("aria-labelledby") ?? "")
      .split(" ")
      .filter(Boolean)
      .map((id) => text(document.getElementById(id))),
    text(el),
  ];
  const root = document.querySelector(rootSelector);
  return [...root.querySelectorAll("button, input, textarea, select, [role=combobox]")].find((el) => names(el).includes(name)) ?? null;
}

/**
 * In the page: what outside the element matching `overlaySelector` (the whole page when none does)
 * can be reached. `focusable`: controls of the page that take focus when asked; `exposed`: controls
 * and landmarks that assistive technology still reads (neither inert nor hidden, nor inside such).
 * The toasts stand above the overlays and are left out. Focus goes back where it was.
 */
export function reachableOutside(overlaySelector) {
  const overlay = document.querySelector(overlaySelector);
  const had = document.activeElement;
  const outside = [
    ...document.querySelectorAll("a[href], button, input, select, textarea, summary, [tabindex], nav, main, aside, header, [aria-live]"),
  ].filter((el) => !overlay?.contains(el) && !el.closest(".qlm-toast-viewport") && !el.closest("[data-base-ui-focus-guard]"));
  const name = (el) => el.getAttribute("aria-label") || el.textContent.trim().slice(0, 30) || el.tagName.toLowerCase();
  const focusable = outside.filter((el) => {
    el.focus();
    return document.activeElement === el;
  });
  if (had instanceof HTMLElement) had.focus();
  const exposed = outside.filter((el) => el.closest("[inert], [aria-hidden='true']") === null);
  return { focusable: focusable.map(name), exposed: exposed.map(name) };
}
