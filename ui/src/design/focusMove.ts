// Focus that the page moves on the user's behalf (a control disabled or gone, an overlay closed)
// follows the hand that caused it. After a pointer press it moves focus only: the page, the sheet
// and every list stay where they are, so the pointer still rests over the lines it was among and
// the next click lands where the user aims. After a key the user follows focus itself: it is
// brought into view, as little as it takes.

// How the user last pressed: a pointer's button (mouse, pen, touch) or a key. Before any press,
// focus is shown.
let last: "pointer" | "keyboard" = "keyboard";

if (typeof window !== "undefined") {
  // Capture on the window: heard before any control's own handler, whatever stops the event later.
  window.addEventListener("pointerdown", () => (last = "pointer"), true);
  window.addEventListener("keydown", () => (last = "keyboard"), true);
}

/** Brings `el` into view as little as it takes, after a key only. */
export function showFocus(el: HTMLElement) {
  if (last === "keyboard") el.scrollIntoView({ block: "nearest", inline: "nearest" });
}

/** Gives `el` focus for the user: moving nothing, then shown after a key (see showFocus). */
export function moveFocus(el: HTMLElement) {
  el.focus({ preventScroll: true });
  showFocus(el);
}
