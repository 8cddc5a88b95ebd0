// A field's keys. In one line: Enter saves where the user is, Escape undoes an edit and nothing
// else. In several lines: Escape saves the edit and goes on to close the sheet.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { createDraftStore, type SaveValue, type TellFailure, type ValueDraft } from "../../design";
import { EditableField } from "./EditableField";

const stored = (text: string) => Promise.resolve(text);

function field(onSave = vi.fn<SaveValue>(stored), onFailure = vi.fn<TellFailure>()) {
  // The key events that get past the field, as the sheet around it sees them.
  const outside = vi.fn();
  const drafts = createDraftStore<ValueDraft>();
  const { unmount } = render(
    <div onKeyDown={(event) => outside(event.key)}>
      <EditableField label="Title" value="Call the bank" onSave={onSave} onFailure={onFailure} drafts={drafts} draftKey="1:title" />
      <button type="button">Next</button>
    </div>,
  );
  return { input: screen.getByRole("textbox", { name: "Title" }), onSave, onFailure, outside, drafts, unmount };
}

describe("EditableField's keys", () => {
  it("Enter saves and keeps focus; leaving before the answer sends the text once", async () => {
    let answer = () => {};
    const { input, onSave } = field(vi.fn<SaveValue>(() => new Promise((_, fail) => (answer = () => fail("database is locked")))));
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    expect(onSave.mock.calls).toEqual([["Call the bank today"]]);
    expect(input).toHaveFocus();
    await user.tab();
    expect(onSave).toHaveBeenCalledTimes(1);
    // Once answered (a failure leaves the text as typed), the same text can be sent again.
    answer();
    await waitFor(() => {
      fireEvent.keyDown(input, { key: "Enter" });
      expect(onSave).toHaveBeenCalledTimes(2);
    });
  });

  it.each([
    ["with nothing edited, Escape goes on to the sheet", "", "Call the bank", ["Escape"]],
    ["after an edit, Escape puts the stored text back and goes no further", " today", "Call the bank", []],
  ])("%s", async (_name, typed, shown, passed) => {
    const { input, onSave, outside } = field();
    const user = userEvent.setup();
    await user.click(input);
    if (typed) await user.type(input, typed);
    outside.mockClear();
    await user.keyboard("{Escape}");
    expect(input).toHaveValue(shown);
    expect(input).toHaveFocus();
    expect(outside.mock.calls.map(([key]) => key)).toEqual(passed);
    await user.tab();
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe("a multi-line EditableField's Escape", () => {
  it.each([
    ["after an edit, saves it and goes on to close the sheet", "\nCall back at 4", [["Ring the bank\nCall back at 4"]]],
    ["with nothing edited, saves nothing and goes on", "", []],
  ])("%s", async (_name, typed, saved) => {
    // Not answered yet: the sheet goes before the save's answer comes.
    const onSave = vi.fn<SaveValue>(() => new Promise(() => {}));
    const outside = vi.fn();
    render(
      <div onKeyDown={(event) => outside(event.key)}>
        <EditableField label="Notes" multiline value="Ring the bank" onSave={onSave} drafts={createDraftStore<ValueDraft>()} draftKey="1:notes" />
      </div>,
    );
    const notes = screen.getByRole("textbox", { name: "Notes" });
    const user = userEvent.setup();
    await user.click(notes);
    if (typed) await user.type(notes, typed);
    await user.keyboard("{Escape}");
    expect(onSave.mock.calls).toEqual(saved);
    expect(outside).toHaveBeenCalledWith("Escape");
    // The sheet's going takes focus from the field: the edit is not sent twice.
    notes.blur();
    expect(onSave.mock.calls).toEqual(saved);
  });
});

describe("what an EditableField says under its text", () => {
  it.each([
    ["a title changed elsewhere while typed in", false, "Call Ada", "Changed elsewhere to “Call Ada”. Yours is kept and saves when you leave the field; Escape takes theirs."],
    ["notes changed elsewhere: Escape there saves, so it offers nothing", true, "Ring at 4\nthen mail", "Changed elsewhere to “Ring at 4…”. Yours is kept and saves when you leave the field."],
    ["a field emptied elsewhere", false, "", "Cleared elsewhere. Yours is kept and saves when you leave the field; Escape takes theirs."],
  ])("%s", async (_name, multiline, theirs, note) => {
    const drafts = createDraftStore<ValueDraft>();
    const shown = (value: string) => (
      <EditableField label="Text" multiline={multiline} value={value} onSave={stored} drafts={drafts} draftKey="1:text" />
    );
    const { rerender } = render(shown("Call the bank"));
    const input = screen.getByRole("textbox", { name: "Text" });
    await userEvent.type(input, " twice");
    rerender(shown(theirs));
    expect(input).toHaveValue("Call the bank twice");
    expect(input).toHaveAccessibleDescription(note);
  });

  it("a failed save: the text stays, with a line in the danger tone that says when it goes out again, until a later save stores it", async () => {
    const onSave = vi.fn<SaveValue>().mockRejectedValueOnce("database is locked").mockRejectedValueOnce("database is locked").mockImplementation(stored);
    const { input, onFailure } = field(onSave);
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    const line = await screen.findByText("Not saved. It saves again when you leave the field.");
    expect(line).toHaveClass("qlm-field-error");
    expect(input).toHaveValue("Call the bank today");
    // Left, it goes out again and fails again: the line says what is true once the user is out.
    await user.tab();
    await screen.findByText("Not saved. It saves again when you close the sheet.");
    await user.click(input);
    await screen.findByText("Not saved. It saves again when you leave the field.");
    await user.tab();
    await waitFor(() => expect(screen.queryByText(/Not saved/)).toBeNull());
    expect(onSave.mock.calls).toEqual([["Call the bank today"], ["Call the bank today"], ["Call the bank today"]]);
    // One failure, one toast: the same text failing again is not told again.
    expect(onFailure.mock.calls).toEqual([["database is locked"]]);
  });

  it("a refused text: told once, marked with the refusal, never sent again; gone with the field", async () => {
    const onSave = vi.fn<SaveValue>(() => Promise.reject("Give the task a name."));
    const { input, onFailure, drafts, unmount } = field(onSave);
    const user = userEvent.setup();
    await user.clear(input);
    await user.keyboard("{Enter}");
    await screen.findByText("Not saved. Give the task a name.");
    await user.keyboard("{Enter}");
    await user.tab();
    expect(screen.getByText("Not saved. Give the task a name.")).toHaveClass("qlm-field-error");
    unmount();
    await act(async () => {});
    expect(onSave.mock.calls).toEqual([[""]]);
    expect(onFailure.mock.calls).toEqual([["Give the task a name."]]);
    // Shown again, the field holds the stored title.
    expect(drafts.keys()).toEqual([]);
  });
});

describe("Escape while a save is on its way", () => {
  it("with nothing typed since, it puts nothing back: the field keeps what it is storing, and Escape goes on", async () => {
    const { input, outside } = field(vi.fn<SaveValue>(() => new Promise(() => {})));
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    outside.mockClear();
    await user.keyboard("{Escape}");
    expect(input).toHaveValue("Call the bank today");
    expect(outside.mock.calls.map(([key]) => key)).toEqual(["Escape"]);
  });

  it("after typing on, it puts back the text on its way", async () => {
    const { input, onSave, outside } = field(vi.fn<SaveValue>(() => new Promise(() => {})));
    const user = userEvent.setup();
    await user.type(input, " today{Enter} at nine");
    outside.mockClear();
    await user.keyboard("{Escape}");
    expect(input).toHaveValue("Call the bank today");
    expect(outside).not.toHaveBeenCalled();
    await user.tab();
    expect(onSave).toHaveBeenCalledTimes(1);
  });
});

describe("a field left by a click elsewhere", () => {
  it("commits at the release, before the click, and not at the press", async () => {
    const order: string[] = [];
    const onSave = vi.fn<SaveValue>((text) => {
      order.push("saved");
      return stored(text);
    });
    const { input } = field(onSave);
    const next = screen.getByRole("button", { name: "Next" });
    next.addEventListener("click", () => order.push("clicked"));
    await userEvent.type(input, " today");
    fireEvent.pointerDown(next, { isPrimary: true, button: 0 });
    act(() => input.blur());
    expect(onSave).not.toHaveBeenCalled();
    fireEvent.pointerUp(next, { isPrimary: true, button: 0 });
    fireEvent.click(next);
    expect(order).toEqual(["saved", "clicked"]);
    // Left by the keyboard, it commits at once.
    await userEvent.type(input, " again");
    act(() => input.blur());
    expect(onSave).toHaveBeenCalledTimes(2);
  });
});
