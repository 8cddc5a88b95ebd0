// The page by keyboard, as one table for both engines: the browser suites (e2e/page-keys.test.mjs,
// e2e/page-escape.test.mjs and e2e/page-focus.test.mjs, Chromium) and the real window's
// (tests/e2e/page-keys.test.mjs, WebKitGTK) run the same cases.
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
 * takes. With nothing edited or open, one; a single-line field with an edit in progress takes the
 * first to put the stored value back (`restores`: it shows again what it showed before the keys), a
 * list open takes it to close. A multi-line field closes at once and `keeps` the edit: opened again,
 * it shows what it showed after the keys.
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
  // Several lines: Escape closes the sheet over an edit and keeps it, as Close does.
  { overlay: "sheet", control: "Notes", keys: ["x"], presses: 1, keeps: true },
  ...["What", "Mon", "Weekdays", "Remind me at", "Takes about", "Priority", "Project", "Cancel", "Close"].map((control) => ({
    overlay: "routine",
    control,
    presses: 1,
  })),
  { overlay: "routine", control: "What", keys: ["x"], presses: 1 },
  ...["Tell Quillmark AI what to plan", "Plan my day", "Close"].map((control) => ({ overlay: "assistant", control, presses: 1 })),
];

/** The page itself, where the overlays' openers stand. */
export const PAGE = ".ws";

/**
 * Where focus lands after an overlay closes: back on the control that opened it, or, when that is
 * gone, on the row now where it stood as the overlay opened, in the window; never on a control
 * elsewhere. Each case drives the page through `u`, which each suite gives its own way (pointer
 * clicks and keys as its engine delivers them), and returns the name of the control that must then
 * hold focus:
 *   u.goTo(view)                    the sidebar's page
 *   u.click(scope, name)            a control named `name` inside the element matching `scope`
 *   u.focus(scope, name)            that control takes focus
 *   u.clickOption(label)            an option of the list a select has open
 *   u.focusNth(selector, i)         the i-th element matching `selector` takes focus
 *   u.clickNth(selector, i)         a click on it
 *   u.press(...keys)                keys as the browser names them; "Shift+Tab" holds Shift
 *   u.opened(overlay), u.closed(overlay)   until the overlay stands open and still, or is gone
 *   u.inPage(fn, arg)               fn(arg) run in the page once (a scroll the wheel would make)
 *   u.until(what, fn, arg)          until fn(arg), run in the page, holds; gives what it gave
 *   u.labels(selector)              the aria-labels of the elements matching `selector`
 *   u.focused()                     the name of the control that holds focus
 */
const ROWS = ".today-list .task-row";
const gone = ([selector, label]) => ![...document.querySelectorAll(selector)].some((el) => el.getAttribute("aria-label") === label);
/** Whether the element matching `selector` named `label` now stands after the one at index `from`. */
const movedDown = ([selector, label, from]) => [...document.querySelectorAll(selector)].findIndex((el) => el.getAttribute("aria-label") === label) > from;
/** The last row matching `selector` that stands whole in the window, short of the last row. */
const lowestWholeRow = (selector) =>
  [...document.querySelectorAll(selector)]
    .slice(0, -1)
    .findLast((el) => el.getBoundingClientRect().bottom <= innerHeight)
    ?.getAttribute("aria-label");
/** Whether the element matching `selector` named `label` stands below the window, out of sight. */
const belowWindow = ([selector, label]) =>
  [...document.querySelectorAll(selector)].find((el) => el.getAttribute("aria-label") === label)?.getBoundingClientRect().top >= innerHeight;
/**
 * Whether focus is on the control named `label`, standing whole in the window below the page's
 * sticky bar: to the pixel, as the page scrolls by whole ones and a row's edge can fall between.
 */
const focusInWindow = (label) => {
  const el = document.activeElement;
  const box = el.getBoundingClientRect();
  const top = document.querySelector(".bar")?.getBoundingClientRect().bottom ?? 0;
  return el.getAttribute("aria-label") === label && box.top > top - 1 && box.bottom < innerHeight + 1;
};

/**
 * Scrolls the page until the element matching `selector` at `index` stands half under the sticky
 * bar, and gives it focus there, as a Tab from the control before it would without scrolling.
 */
const halfUnderBar = ([selector, index]) => {
  const el = document.querySelectorAll(selector)[index];
  const box = el.getBoundingClientRect();
  document.scrollingElement.scrollBy(0, box.top - document.querySelector(".bar").getBoundingClientRect().bottom + box.height / 2);
  el.focus({ preventScroll: true });
  return el.getBoundingClientRect().top;
};

/** Scrolls the page to its end, once it is long enough to scroll; gives where it stands. */
const scrolledToEnd = () => {
  const page = document.scrollingElement;
  if (page.scrollHeight <= innerHeight + 100) return false;
  page.scrollTop = page.scrollHeight;
  return { y: page.scrollTop };
};
/** Whether focus is on the control named `label` with the page standing at `y`, as it was left. */
const focusedAt = ([label, y]) => {
  const el = document.activeElement;
  const name = el?.getAttribute("aria-label") || el?.textContent.trim();
  return name === label && document.scrollingElement.scrollTop === y;
};
/** The name of the control matching `selector` (the theme's toggle says which theme it gives). */
const nameOf = (selector) => document.querySelector(selector)?.getAttribute("aria-label") || document.querySelector(selector)?.textContent.trim();
/** Gives focus to the control matching `selector` where it stands, as a Tab from elsewhere would arrive. */
const focusStill = (selector) => document.querySelector(selector).focus({ preventScroll: true });

/** Whether focus is on the control named `label`, below the window, with the page standing at `y`. */
const focusedBelow = ([label, y]) => {
  const el = document.activeElement;
  return el?.getAttribute("aria-label") === label && el.getBoundingClientRect().top >= innerHeight && document.scrollingElement.scrollTop === y;
};

/** Opens the sheet of Today's row at `index`, by "keyboard" or "pointer". */
async function openRow(u, index, by) {
  if (by === "keyboard") {
    await u.focusNth(ROWS, index);
    await u.press("Enter");
  } else {
    await u.clickNth(ROWS, index);
  }
  await u.opened("sheet");
}

export const FOCUS_CASES = [
  {
    name: "Delete task reached by Shift+Tab from the sheet's start: the row now in its place",
    async run(u) {
      await u.goTo("Today");
      const rows = await u.labels(ROWS);
      await openRow(u, 1, "keyboard");
      // The sheet itself holds focus as it opens; Shift+Tab goes round to its last control, through
      // the library's focus guard, which hands focus on at the next frame.
      await u.press("Shift+Tab");
      await u.until("Shift+Tab to reach Delete task", () => document.activeElement?.textContent.trim() === "Delete task");
      await u.press("Enter");
      await u.closed("sheet");
      return rows[2];
    },
  },
  ...[false, true].map((lowered) => ({
    name: `${lowered ? "Priority set to Low (the row moves down the list), then " : ""}When set to This week (the task leaves Today), then Escape: the row now where it was opened`,
    async run(u) {
      await u.goTo("Today");
      const rows = await u.labels(ROWS);
      await openRow(u, 1, "pointer");
      if (lowered) {
        await u.click(OVERLAYS.sheet, "Priority");
        await u.clickOption("Low");
        await u.until(`${rows[1]} to move down the list`, movedDown, [ROWS, rows[1], 1]);
      }
      await u.click(OVERLAYS.sheet, "When");
      await u.clickOption("This week");
      await u.until(`${rows[1]} to leave Today`, gone, [ROWS, rows[1]]);
      await u.press("Escape");
      await u.closed("sheet");
      return rows[2];
    },
  })),
  ...["keyboard", "pointer"].map((by) => ({
    name:
      by === "keyboard"
        ? "Start on the lowest row whole in the window (the task leaves the list for a card above it), then Escape: the row now in its place, scrolled into the window"
        : "Start on the lowest row whole in the window (the task leaves the list for a card above it), then Close clicked: the row now in its place, the page left where it stands",
    async run(u) {
      await u.goTo("Today");
      const rows = await u.labels(ROWS);
      const opened = rows.indexOf(await u.until("a row whole in the window", lowestWholeRow, ROWS));
      const next = rows[opened + 1];
      await openRow(u, opened, "keyboard");
      await u.click(OVERLAYS.sheet, "Start");
      await u.until(`${rows[opened]} to leave the list`, gone, [ROWS, rows[opened]]);
      // The card has pushed the rows below it down: the one now in the opened row's place is out
      // of the window.
      await u.until(`${next} pushed below the window`, belowWindow, [ROWS, next]);
      if (by === "keyboard") {
        await u.press("Escape");
        await u.closed("sheet");
        await u.until(`focus on ${next}, whole in the window`, focusInWindow, next);
      } else {
        const y = await u.inPage(() => document.scrollingElement.scrollTop);
        await u.click(OVERLAYS.sheet, "Close");
        await u.closed("sheet");
        await u.until(`focus on ${next}, still below the window, the page still at ${y}`, focusedBelow, [next, y]);
      }
      return next;
    },
  })),
  ...["Escape", "Cancel"].map((close) => ({
    name: `the assistant opened and closed, then New routine closed by ${close}: New routine`,
    async run(u) {
      await u.click(PAGE, "Ask AI");
      await u.opened("assistant");
      await u.press("Escape");
      await u.closed("assistant");
      await u.goTo("Routines");
      await u.click(PAGE, "New routine");
      await u.opened("routine");
      if (close === "Cancel") await u.click(OVERLAYS.routine, "Cancel");
      else await u.press("Escape");
      await u.closed("routine");
      return "New routine";
    },
  })),
  ...[
    { by: "pointer", close: "Cancel" },
    { by: "keyboard", close: "Escape" },
  ].map(({ by, close }) => ({
    name: `a Priority chosen by ${by} in New routine, then ${close}: New routine, not a routine's Delete`,
    async run(u) {
      await u.goTo("Routines");
      await u.click(PAGE, "New routine");
      await u.opened("routine");
      if (by === "pointer") {
        await u.click(OVERLAYS.routine, "Priority");
        await u.clickOption("High");
      } else {
        await u.focus(OVERLAYS.routine, "Priority");
        await u.press("ArrowDown");
        await u.until("the list of priorities", () => document.querySelector(".qlm-select-popup[data-open]") !== null);
        await u.press("ArrowDown", "Enter");
      }
      await u.until("the priority chosen", () => document.querySelector(".qlm-select-popup[data-open]") === null);
      if (close === "Cancel") await u.click(OVERLAYS.routine, "Cancel");
      else await u.press("Escape");
      await u.closed("routine");
      return "New routine";
    },
  })),
  {
    name: "a Board card set to Waiting (it moves column), then Escape: the moved card",
    async run(u) {
      await u.goTo("Board");
      const card = "section[aria-label=\"To do\"] .board-card";
      const [title] = await u.labels(card);
      await u.clickNth(card, 0);
      await u.opened("sheet");
      await u.click(OVERLAYS.sheet, "Waiting");
      await u.until(`${title} in Waiting`, (name) => [...document.querySelectorAll("section[aria-label=Waiting] .board-card")].some((el) => el.getAttribute("aria-label") === name), title);
      await u.press("Escape");
      await u.closed("sheet");
      return title;
    },
  },
  {
    name: "a Board card half under the top bar, its sheet opened and closed by Escape: the card, scrolled whole below the bar",
    async run(u) {
      await u.goTo("Board");
      const card = 'section[aria-label="To do"] .board-card';
      const title = (await u.labels(card))[1];
      await u.inPage(halfUnderBar, [card, 1]);
      await u.press("Enter");
      await u.opened("sheet");
      await u.press("Escape");
      await u.closed("sheet");
      await u.until(`${title} whole below the bar`, focusInWindow, title);
      return title;
    },
  },
  // The bar and the sidebar stand still at the window's top while the page scrolls under them:
  // their controls are in view wherever the page stands, and focus on one moves nothing.
  ...[
    {
      how: "Tab from Ask AI to the theme's toggle",
      async reach(u) {
        await u.inPage(focusStill, ".ws-top .qlm-button:not([data-icon-only])");
        await u.press("Tab");
        return u.inPage(nameOf, ".ws-top .qlm-button:last-child");
      },
    },
    {
      how: "Shift+Tab from the sidebar's Today to Collapse sidebar",
      async reach(u) {
        await u.inPage(focusStill, ".ws-nav button");
        await u.press("Shift+Tab");
        return "Collapse sidebar";
      },
    },
    {
      how: "the assistant opened from Ask AI and closed by Escape, focus given back",
      async reach(u) {
        await u.click(PAGE, "Ask AI");
        await u.opened("assistant");
        await u.press("Escape");
        await u.closed("assistant");
        return "Ask AI";
      },
    },
  ].map(({ how, reach }) => ({
    name: `scrolled to the end of Today, ${how}: the page stays where it was`,
    async run(u) {
      await u.goTo("Today");
      const { y } = await u.until("Today longer than the window, scrolled to its end", scrolledToEnd);
      const control = await reach(u);
      await u.until(`focus on ${control} with the page still at ${y}`, focusedAt, [control, y]);
      return control;
    },
  })),
  {
    name: "the assistant opens with focus in its prompt",
    async run(u) {
      await u.click(PAGE, "Ask AI");
      await u.opened("assistant");
      const prompt = await u.focused();
      await u.press("Escape");
      await u.closed("assistant");
      if (prompt !== "Tell Quillmark AI what to plan") throw new Error(`the assistant opened with focus on ${prompt}`);
      return "Ask AI";
    },
  },
];

/** The assistant's answer that the cases below get once they let it come: one change. */
export const HELD_ANSWER = { reply: "One change for today.", actions: [{ type: "add_note", notes: "Call the bank" }] };

const PROMPT = "Tell Quillmark AI what to plan";
const ANSWER = "Quillmark AI's answer";
/** In the page: whether focus is on the control named `label` (aria-label, label, or text). */
const focusOn = (label) => {
  const el = document.activeElement;
  const name = el && el !== document.body ? el.getAttribute("aria-label") || [...(el.labels ?? [])].map((l) => l.textContent.trim())[0] || el.textContent.trim() : "body";
  return name === label;
};
/** In the page: whether focus is on the control named `label` while the suggestion named `chip` is disabled. */
const focusOnWhileDisabled = ([label, chip]) => {
  const el = document.activeElement;
  const suggestion = [...document.querySelectorAll(".ask-sheet .chip")].find((c) => c.textContent.trim() === chip);
  return suggestion?.disabled === true && el?.getAttribute("aria-label") === label;
};

/** The task the file cases open from Today: FILES_TASK_UPDATES updates below its files, so its sheet scrolls past them. */
export const FILES_TASK = "Sort the site photos";
export const FILES_TASK_UPDATES = 12;
/** The names of the files the task carries when a case asks for `count` of them, oldest first. */
export const fileNames = (count) => Array.from({ length: count }, (_, i) => `photo-${String(i + 1).padStart(2, "0")}.pdf`);

const CHECKS = ".today-list .task-check";
const DISMISS = ".qlm-toast button[aria-label=Dismiss]";
const FILE_REMOVES = `${OVERLAYS.sheet} .task-file button[aria-label="Remove from task"]`;

/** In the page: whether a toast titled `title` stands. */
const toastShown = (title) => [...document.querySelectorAll(".qlm-toast-title")].some((el) => el.textContent === title);
/** In the page: the point in the middle of the element matching `selector` at `index`, where a click presses it. */
const middleOf = ([selector, index]) => {
  const box = document.querySelectorAll(selector)[index].getBoundingClientRect();
  return [Math.floor(box.left + box.width / 2), Math.floor(box.top + box.height / 2)];
};
/**
 * In the page: what a pointer resting at the point [x, y] is over, below the toasts (the button
 * there, the file's line, where the element there stands), and how far the page and the element
 * matching `scroller` are scrolled.
 */
const underPoint = ([[x, y], scroller]) => {
  const hit = document.elementsFromPoint(x, y).find((el) => !el.closest(".qlm-toast-viewport"));
  const button = hit?.closest("button");
  return {
    button: button ? button.getAttribute("aria-label") || button.textContent.trim() : null,
    line: hit?.closest(".task-file")?.querySelector(".ellipsis")?.textContent ?? null,
    at: hit ? `${hit.tagName.toLowerCase()}.${hit.className} at ${Math.round(hit.getBoundingClientRect().top)}` : null,
    page: document.scrollingElement.scrollTop,
    scroller: scroller ? document.querySelector(scroller).scrollTop : null,
  };
};
/** In the page: scrolls the element matching `scroller`, as the wheel does, until the element matching `selector` at `index` stands at its top. */
const toTopOf = ([scroller, selector, index]) => {
  const box = document.querySelector(scroller);
  box.scrollTop += document.querySelectorAll(selector)[index].getBoundingClientRect().top - box.getBoundingClientRect().top;
};
/** In the page: whether the button named `label` stands whole inside the element matching `scroller`, and in the window. */
const wholeIn = ([scroller, label]) => {
  const outer = document.querySelector(scroller);
  const box = [...outer.querySelectorAll("button")].find((el) => el.textContent.trim() === label).getBoundingClientRect();
  const frame = outer.getBoundingClientRect();
  return box.top >= Math.max(frame.top, 0) - 1 && box.bottom <= Math.min(frame.bottom, innerHeight) + 1;
};
/** In the page: whether focus is on the Open button of the file named `name`. */
const onOpenOf = (name) =>
  document.activeElement?.getAttribute("aria-label") === "Open" && document.activeElement.closest(".task-file")?.querySelector(".ellipsis")?.textContent === name;
/** Fails unless what the pointer is over (see underPoint) is the same after as before. */
function stays(what, before, after) {
  if (JSON.stringify(after) !== JSON.stringify(before)) throw new Error(`${what} moved: ${JSON.stringify(before)} before, ${JSON.stringify(after)} after`);
}
/** Makes the answer's changes by a click that leaves focus where it is, as assistive technology's click does. */
const makeChangesInPlace = () => document.querySelector(".ask-sheet .assistant-answer .row .qlm-button").click();

/**
 * A control disabled or removed while it holds focus: focus goes on where the user can go on,
 * never to the page's body. Pressed by keyboard, the next Tab goes on from there; pressed by the
 * pointer, focus moves and nothing else: the page and the sheet stay where they were, and the
 * pointer over what it was over. Each case drives the page through `u` as the focus table above
 * does, and waits through u.until for each place focus must reach (a case fails naming the first
 * it did not). Besides the table's driver:
 *   u.hover(selector)  the pointer moved over the first element matching `selector`
 *   u.holdAnswers()    the assistant's answers wait until u.answer()
 *   u.answer()         the waiting answer comes: HELD_ANSWER
 * `asks`: the case asks the assistant (the browser suite then answers as the desktop window does).
 * `files`: FILES_TASK stands on Today with that many files (fileNames) while the case runs.
 * `today`: Today lists at least that many open tasks, so that it scrolls.
 */
export const LOST_FOCUS_CASES = [
  ...["Space", "Enter"].map((key) => ({
    name: `a suggestion pressed by ${key} (disabled while asked): the prompt, Tab on to Ask; the answer come (Ask, left with nothing to send, disabled): the answer, Tab on to its change`,
    asks: true,
    async run(u) {
      await u.click(PAGE, "Ask AI");
      await u.opened("assistant");
      await u.until("focus in the prompt as the assistant opens", focusOn, PROMPT);
      await u.holdAnswers();
      await u.press("Tab");
      await u.until("Tab from the prompt to Plan my day", focusOn, "Plan my day");
      await u.press(key);
      await u.until("focus on the prompt while Plan my day is asked", focusOnWhileDisabled, [PROMPT, "Plan my day"]);
      await u.press("Tab");
      // The suggestions are disabled: the next control is Ask, busy.
      await u.until("Tab from the prompt on to Ask", () => document.activeElement?.matches(".ask-sheet button[type=submit][aria-busy=true]"));
      await u.answer();
      await u.until("focus on the answer, named, once it is shown", (name) => document.activeElement?.matches(`.ask-sheet .assistant-answer[aria-label="${name}"]`), ANSWER);
      await u.press("Tab");
      await u.until("Tab from the answer on to its change", () => document.activeElement?.closest(".ask-sheet .assistant-actions li") !== null);
      await u.press("Escape");
      await u.closed("assistant");
    },
  })),
  {
    name: "a suggestion clicked (disabled while asked): the prompt; the answer come: still the prompt",
    asks: true,
    async run(u) {
      await u.click(PAGE, "Ask AI");
      await u.opened("assistant");
      await u.holdAnswers();
      await u.click(OVERLAYS.assistant, "What should I do next?");
      await u.until("focus on the prompt while What should I do next? is asked", focusOnWhileDisabled, [PROMPT, "What should I do next?"]);
      await u.answer();
      await u.until("the answer shown, focus still on the prompt", (label) => document.querySelector(".ask-sheet .assistant-answer") !== null && document.activeElement?.getAttribute("aria-label") === label, PROMPT);
      await u.press("Escape");
      await u.closed("assistant");
    },
  },
  ...[
    { control: "Next week", tabs: 1 },
    // Shown only away from the current week, after Next week.
    { control: "This week", tabs: 2 },
  ].map(({ control, tabs }) => ({
    name: `${control} pressed by Enter a week back (Next week disabled${control === "This week" ? ", This week gone" : ""}): Previous week`,
    async run(u) {
      await u.goTo("Reports");
      await u.focus(PAGE, "Previous week");
      await u.press("Enter");
      await u.until("a week back", () => document.querySelector(".report-bar .link-button") !== null);
      for (let tab = 0; tab < tabs; tab += 1) await u.press("Tab");
      await u.until(`Tab to ${control}`, focusOn, control);
      await u.press("Enter");
      await u.until("focus on Previous week, back at the current week", () =>
        document.querySelector(".report-bar .link-button") === null && document.activeElement?.getAttribute("aria-label") === "Previous week",
      );
    },
  })),
  ...[
    {
      how: "Make these changes pressed by Enter",
      async make(u) {
        await u.focus(OVERLAYS.assistant, "Make these changes");
        await u.press("Enter");
      },
    },
    { how: "Make these changes clicked", pointer: true, make: (u) => u.click(OVERLAYS.assistant, "Make these changes") },
    {
      how: "the changes made with focus left on an Include this change box (disabled, then gone with the answer)",
      async make(u) {
        await u.focus(OVERLAYS.assistant, "Include this change");
        await u.inPage(makeChangesInPlace);
      },
    },
  ].map(({ how, pointer, make }) => ({
    name: `${how}: the prompt once the answer has gone, ${pointer ? "where a key typed next lands" : "Tab on to Plan my day"}`,
    asks: true,
    async run(u) {
      await u.click(PAGE, "Ask AI");
      await u.opened("assistant");
      await u.click(OVERLAYS.assistant, "Plan my day");
      await u.until("the answer", () => document.querySelector(".ask-sheet .assistant-answer") !== null);
      await make(u);
      await u.until("the changes made, focus on the prompt", (label) => document.querySelector(".ask-sheet .assistant-answer") === null && document.activeElement?.getAttribute("aria-label") === label, PROMPT);
      if (pointer) {
        await u.press("x");
        await u.until("x typed into the prompt", (label) => document.querySelector(`.ask-sheet textarea[aria-label="${label}"]`).value === "x", PROMPT);
        await u.press("Backspace");
        await u.until("the prompt empty again", (label) => document.querySelector(`.ask-sheet textarea[aria-label="${label}"]`).value === "", PROMPT);
      } else {
        await u.press("Tab");
        await u.until("Tab from the prompt on to Plan my day", focusOn, "Plan my day");
      }
      await u.press("Escape");
      await u.closed("assistant");
    },
  })),
  ...[
    { count: 16, nth: 12 },
    { count: 1, nth: 1 },
  ].flatMap(({ count, nth }) =>
    ["keyboard", "pointer"].map((by) => {
      const names = fileNames(count);
      const removed = names[nth - 1];
      const last = count === 1;
      return {
        name:
          by === "keyboard"
            ? `Remove from task on ${last ? "the last file" : `file ${nth} of ${count}`} pressed by Enter, the sheet scrolled to it: Attach files, brought into view, Tab on to ${last ? "Add an update" : "the first file's Open"}`
            : `Remove from task on ${last ? "the last file" : `file ${nth} of ${count}`} clicked, the sheet scrolled to it: Attach files; the sheet stays${last ? "" : ", the pointer on the next file's Remove from task"}`,
        files: count,
        async run(u) {
          await u.goTo("Today");
          await u.clickNth(`${ROWS}[aria-label="${FILES_TASK}"]`, 0);
          await u.opened("sheet");
          await u.until(`the sheet listing its ${count} files`, (n) => document.querySelectorAll(".task-sheet .task-file").length === n, count);
          // Scrolled as the wheel does, to the file's line: Attach files is out of sight above it.
          await u.inPage(toTopOf, [OVERLAYS.sheet, ".task-file", nth - 1]);
          if (await u.inPage(wholeIn, [OVERLAYS.sheet, "Attach files"])) throw new Error(`Attach files still in sight with ${removed} at the sheet's top`);
          const gone = (name) => ![...document.querySelectorAll(".task-sheet .task-file .ellipsis")].some((el) => el.textContent === name);
          if (by === "keyboard") {
            await u.focusNth(FILE_REMOVES, nth - 1);
            await u.press("Enter");
            await u.until(`${removed} removed`, gone, removed);
            await u.until("focus on Attach files", focusOn, "Attach files");
            await u.until("Attach files brought into view", wholeIn, [OVERLAYS.sheet, "Attach files"]);
            await u.press("Tab");
            if (last) await u.until("Tab from Attach files on to Add an update", focusOn, "Add an update");
            else await u.until(`Tab from Attach files on to ${names[0]}'s Open`, onOpenOf, names[0]);
          } else {
            const at = await u.inPage(middleOf, [FILE_REMOVES, nth - 1]);
            const before = await u.inPage(underPoint, [at, OVERLAYS.sheet]);
            if (before.line !== removed || before.button !== "Remove from task") throw new Error(`the pointer is not on ${removed}'s Remove from task: ${JSON.stringify(before)}`);
            await u.clickNth(FILE_REMOVES, nth - 1);
            await u.until(`${removed} removed`, gone, removed);
            await u.until("focus on Attach files", focusOn, "Attach files");
            const after = await u.inPage(underPoint, [at, OVERLAYS.sheet]);
            stays("the page and the sheet", [before.page, before.scroller], [after.page, after.scroller]);
            if (!last) stays("what the pointer is over", { button: "Remove from task", line: names[nth] }, { button: after.button, line: after.line });
          }
          await u.press("Escape");
          await u.closed("sheet");
        },
      };
    }),
  ),
  ...["keyboard", "pointer"].map((by) => ({
    name:
      by === "keyboard"
        ? "Today's second row marked done by Space, Dismiss on its toast reached by F6 and Tab and pressed by Enter: the row now in its place, Tab on to its check"
        : "Today's second row marked done by Space, the page scrolled to its end, Dismiss on its toast clicked: the page stays, the pointer over what it was over",
    today: 15,
    async run(u) {
      await u.goTo("Today");
      const rows = await u.labels(ROWS);
      await u.focusNth(CHECKS, 1);
      await u.press("Space");
      await u.until("the toast Done", toastShown, "Done");
      if (by === "keyboard") {
        // F6 holds the toast while focus is among the toasts; Tab goes to the toast, its Undo, its Dismiss.
        await u.press("F6", "Tab", "Tab", "Tab");
        await u.until("focus on Dismiss", focusOn, "Dismiss");
        await u.press("Enter");
        await u.until(`focus on ${rows[2]}, now second`, focusOn, rows[2]);
        await u.press("Tab");
        await u.until(`Tab from ${rows[2]} on to its check`, focusOn, `Mark “${rows[2]}” done`);
      } else {
        // The pointer on the toast holds it.
        await u.hover(DISMISS);
        await u.until("Today longer than the window, scrolled to its end", scrolledToEnd);
        const at = await u.inPage(middleOf, [DISMISS, 0]);
        const before = await u.inPage(underPoint, [at, null]);
        await u.click(".qlm-toast", "Dismiss");
        await u.until("the toast gone, focus on the page", () => document.querySelector(".qlm-toast") === null && document.querySelector(".ws").contains(document.activeElement));
        stays("the page under the pointer", before, await u.inPage(underPoint, [at, null]));
      }
    },
  })),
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

/** In the page: the name of the control that holds focus (its aria-label, label or text), or "body". */
export function focusedName() {
  const el = document.activeElement;
  if (!el || el === document.body) return "body";
  return el.getAttribute("aria-label") || [...(el.labels ?? [])].map((label) => label.textContent.trim())[0] || el.textContent.trim();
}
