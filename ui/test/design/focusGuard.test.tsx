// Where focus goes when the control holding it is disabled, hidden or removed: the control its
// group names, the page's choice, the control now standing in its place, the container around it
// only when no control is left, or, when an overlay went with it or focus is elsewhere already,
// nowhere; after a click without moving anything, after a key brought into
// view; and before an overlay that takes focus back to itself can.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { guardFocus, setFocusReturn } from "../../src/design";

// A page with a quick add (its field named as where to go on) beside a list, and a sheet over it,
// a container that takes focus, with a row of chips and groups of its own.
const FIXTURE = `
  <div id="page">
    <div data-go-on-scope>
      <input id="field" data-go-on>
      <button id="add">Add</button>
      <ul><li id="line"><button id="retry">Try again</button></li></ul>
    </div>
    <ul id="rows"><li><button id="row1">One</button></li><li><button id="row2">Two</button></li></ul>
  </div>
  <div id="portal">
    <div class="qlm-sheet" id="sheet" tabindex="-1">
      <div id="chips"><button id="hour">In 1 hour</button><button id="nine">Tomorrow 9 AM</button><button id="none">No reminder</button></div>
      <div data-go-on-scope id="outer">
        <button id="chip">Plan my day</button>
        <div data-go-on-scope><textarea id="inner" data-go-on></textarea></div>
      </div>
      <div data-go-on-scope>
        <textarea id="prompt" data-go-on></textarea>
        <button id="suggest">What next?</button>
      </div>
      <button id="remove">Remove</button>
    </div>
  </div>`;

const el = (id: string) => document.getElementById(id) as HTMLElement & { disabled: boolean };
/** The next frame after what was changed so far: the guard has looked by then. */
const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
const focusedId = () => (document.activeElement === document.body ? "body" : document.activeElement?.id);

let stop: () => void;
let stopReturn: (() => void) | undefined;
beforeEach(() => {
  document.body.innerHTML = FIXTURE;
  stop = guardFocus();
});
afterEach(() => {
  stop();
  stopReturn?.();
  stopReturn = undefined;
  document.body.innerHTML = "";
});

describe("focus lost from a control goes on", () => {
  it.each([
    ["Add disabled: to its group's named field", "add", () => (el("add").disabled = true), "field"],
    ["a held line removed with its button: to the field", "retry", () => el("line").remove(), "field"],
    ["Add hidden: to the field", "add", () => el("add").setAttribute("hidden", ""), "field"],
    ["a suggestion disabled in the sheet: to the prompt", "suggest", () => (el("suggest").disabled = true), "prompt"],
    [
      "a suggestion disabled while its group's prompt is disabled too: to the sheet's control after them",
      "suggest",
      () => {
        el("prompt").disabled = true;
        el("suggest").disabled = true;
      },
      "remove",
    ],
    // The field named inside the group within is that group's, not the outer one's.
    ["a control of a group whose named control is a group's within: to the control after it", "chip", () => (el("chip").disabled = true), "inner"],
    ["the sheet's last control removed: to the one before it", "remove", () => el("remove").remove(), "suggest"],
    ["the last chip removed: to the chip before it", "none", () => el("none").remove(), "nine"],
    ["a chip removed: to the chip now in its place", "hour", () => el("hour").remove(), "nine"],
    [
      "the last chip removed, then the one before it: to the one left",
      "none",
      () => {
        el("none").remove();
        el("nine").remove();
      },
      "hour",
    ],
    ["the row of chips removed: to the control now where it stood", "nine", () => el("chips").remove(), "chip"],
    ["a chip replaced by another: to the new one", "none", () => el("none").replaceWith(Object.assign(document.createElement("button"), { id: "new" })), "new"],
    [
      "every control of the sheet disabled: to the sheet",
      "remove",
      () => el("sheet").querySelectorAll("button, textarea").forEach((c) => ((c as HTMLButtonElement).disabled = true)),
      "sheet",
    ],
  ])("%s", async (_name, from, change, to) => {
    el(from).focus();
    change();
    await frame();
    expect(focusedId()).toBe(to);
  });

  it("a row of the page removed: to the control the page puts in its place", async () => {
    stopReturn = setFocusReturn(() => el("row2"));
    el("row1").focus();
    el("row1").closest("li")?.remove();
    await frame();
    expect(focusedId()).toBe("row2");
  });

  it("a suggestion pressed without taking focus (it keeps focus in the prompt), then the prompt disabled: to the suggestion", async () => {
    el("prompt").focus();
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    press.preventDefault();
    el("suggest").dispatchEvent(press);
    el("prompt").disabled = true;
    await frame();
    expect(focusedId()).toBe("suggest");
  });

  it("a control pressed in WebKit, which gives focus to the sheet around it, then disabled: to the prompt", async () => {
    el("suggest").dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    el("sheet").focus();
    el("suggest").disabled = true;
    await frame();
    expect(focusedId()).toBe("prompt");
  });
});

describe("focus is left where it is", () => {
  it.each([
    [
      "the sheet closed with the control (it gives focus back itself)",
      "remove",
      () => {
        stopReturn = setFocusReturn(() => el("row2"));
        el("sheet").remove();
      },
      "body",
    ],
    [
      "focus moved on to another control before the one left was disabled",
      "add",
      () => {
        el("row1").focus();
        el("add").disabled = true;
      },
      "row1",
    ],
    ["the control still takes focus (a busy button)", "add", () => el("add").setAttribute("aria-disabled", "true"), "add"],
  ])("%s", async (_name, from, change, stays) => {
    el(from).focus();
    change();
    await frame();
    // jsdom keeps focus on a disabled control: the guard left it there.
    expect(focusedId()).toBe(stays);
  });
});

describe("focus goes on as the last press says", () => {
  // A press on the control as a click makes it (the pointer's, then the mouse's) or as a key does.
  const press = {
    pointer: (target: HTMLElement) => {
      target.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 }));
      target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    },
    keyboard: (target: HTMLElement) => target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, key: "Enter" })),
  };

  it.each([
    ["a suggestion disabled in the sheet", "suggest", () => (el("suggest").disabled = true), "prompt"],
    ["a chip of the sheet removed", "none", () => el("none").remove(), "nine"],
    ["a row of the page removed", "row1", () => el("row1").closest("li")?.remove(), "row2"],
  ])("%s: by the pointer moving nothing, by a key brought into view as little as it takes", async (_name, from, change, to) => {
    stopReturn = setFocusReturn(() => el("row2"));
    for (const by of ["pointer", "keyboard"] as const) {
      document.body.innerHTML = FIXTURE;
      const focus = vi.spyOn(HTMLElement.prototype, "focus");
      const scroll = vi.spyOn(Element.prototype, "scrollIntoView");
      el(from).focus();
      press[by](el(from));
      change();
      await frame();
      expect(focusedId(), by).toBe(to);
      expect(focus.mock.contexts.at(-1), by).toBe(el(to));
      expect(focus.mock.lastCall, by).toEqual([{ preventScroll: true }]);
      expect(scroll.mock.contexts, by).toEqual(by === "keyboard" ? [el(to)] : []);
      expect(scroll.mock.calls, by).toEqual(by === "keyboard" ? [[{ block: "nearest", inline: "nearest" }]] : []);
      focus.mockRestore();
      scroll.mockRestore();
    }
  });
});

describe("focus falling in an overlay that takes it back to itself", () => {
  // As the widget library's dialogs and sheets do: focus that left a control inside for nowhere is
  // taken to the overlay in the turn after, once the change is complete, and again at the next frame.
  const takesFocusBack = (overlay: HTMLElement) =>
    overlay.addEventListener("focusout", (event) => {
      if (event.relatedTarget !== null) return;
      queueMicrotask(() => {
        if (document.activeElement !== document.body) return;
        overlay.focus();
        requestAnimationFrame(() => overlay.focus());
      });
    });
  // As Chromium does it: focus leaves for nowhere as the control is removed.
  const removeFocused = (id: string) => {
    el(id).dispatchEvent(new FocusEvent("focusout", { bubbles: true, relatedTarget: null }));
    el(id).remove();
  };

  it("goes on first, in that turn: the overlay finds it placed and leaves it there", async () => {
    takesFocusBack(el("sheet"));
    const prompt = el("prompt");
    el("suggest").focus();
    removeFocused("suggest");
    await Promise.resolve();
    expect(document.activeElement).toBe(prompt);
    await frame();
    await frame();
    expect(document.activeElement).toBe(prompt);
  });
});
