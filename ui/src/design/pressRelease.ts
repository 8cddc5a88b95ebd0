// A field left by a press elsewhere (a click on a chip, a pill, a button) carries out what leaving
// it does at the release, just before the click: the note that leaving brings or takes away under
// the field (the save's answer, "Not saved", a date half typed) would otherwise move what stands
// below it between the press and the release, and a click whose control moved under the pointer
// lands nowhere.

let pressed = false;
let waiting: Array<() => void> = [];

function release() {
  pressed = false;
  const due = waiting;
  waiting = [];
  for (const run of due) run();
}

if (typeof window !== "undefined") {
  // Capture on the window: heard before any control's own handler, whatever stops the event later.
  // Only the main button clicks; another one's release may go to the menu it opened.
  window.addEventListener("pointerdown", (event) => (pressed ||= event.isPrimary && event.button === 0), true);
  window.addEventListener("pointerup", release, true);
  window.addEventListener("pointercancel", release, true);
  // A release outside the window may never reach the page.
  window.addEventListener("blur", release);
}

/** Runs `run` now, or while a pointer is pressed, at its release, before the click it makes. */
export function atRelease(run: () => void): void {
  if (pressed) waiting.push(run);
  else run();
}
