// The page's choice of where focus goes on from a row removed while it held focus, asked as focus
// falls: Chromium tells of the fall as the row is being removed, before the removal's record
// reaches any observer.
import { afterEach, beforeEach, expect, it } from "vitest";
import { guardFocus } from "../design";
import { keepFocus } from "./focusKeeper";

// jsdom lays nothing out: every control here is shown.
Element.prototype.checkVisibility = () => true;

const el = (id: string) => document.getElementById(id) as HTMLElement;
let stops: Array<() => void> = [];
beforeEach(() => {
  document.body.innerHTML = `
    <main id="page" tabindex="-1">
      <ul><li id="one"><button id="done1">Done</button></li><li><button id="done2">Done</button></li></ul>
    </main>`;
  stops = [keepFocus(el("page")), guardFocus()];
});
afterEach(() => {
  for (const stop of stops) stop();
  document.body.innerHTML = "";
});

it("a row removed as focus leaves it: focus goes at once to the row now in its place, not to the page around it", async () => {
  el("done1").focus();
  el("done1").dispatchEvent(new FocusEvent("focusout", { bubbles: true, relatedTarget: null }));
  el("one").remove();
  // The turn after the fall, before any frame.
  await Promise.resolve();
  expect(document.activeElement).toBe(el("done2"));
});
