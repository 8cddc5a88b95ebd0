// Where focus goes when the control holding it is disabled, hidden or removed: the control its
// group names, the page's choice, the container around it, or, when an overlay went with it or focus
// is elsewhere already, nowhere.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { guardFocus, setFocusReturn } from "../../src/design";

// A page with a quick add (its field named as where to go on) beside a list, and a sheet over it
// with a group of its own inside a container that takes focus.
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

// jsdom lays nothing out and has no scrolling into view.
Element.prototype.scrollIntoView = () => {};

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
      "a suggestion disabled while its group's prompt is disabled too: to the sheet around them",
      "suggest",
      () => {
        el("prompt").disabled = true;
        el("suggest").disabled = true;
      },
      "sheet",
    ],
    // The field named inside the group within is that group's, not the outer one's.
    ["a control of a group whose named control is a group's within: to the sheet", "chip", () => (el("chip").disabled = true), "sheet"],
    ["a control of the sheet outside any group removed: to the sheet", "remove", () => el("remove").remove(), "sheet"],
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

  it("a suggestion pressed without taking focus (it keeps focus in the prompt), then the prompt disabled: to the sheet", async () => {
    el("prompt").focus();
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    press.preventDefault();
    el("suggest").dispatchEvent(press);
    el("prompt").disabled = true;
    await frame();
    expect(focusedId()).toBe("sheet");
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
