// A field's keys. In one line: Enter saves where the user is, Escape undoes an edit and nothing
// else. In several lines: Escape saves the edit and goes on to close the sheet.
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { createDraftStore, type SaveValue, type ValueDraft } from "../../design";
import { EditableField } from "./EditableField";

const stored = (text: string) => Promise.resolve<string | undefined>(text);

function field(onSave = vi.fn<SaveValue>(stored)) {
  // The key events that get past the field, as the sheet around it sees them.
  const outside = vi.fn();
  render(
    <div onKeyDown={(event) => outside(event.key)}>
      <EditableField label="Title" value="Call the bank" onSave={onSave} drafts={createDraftStore<ValueDraft>()} draftKey="1:title" />
      <button type="button">Next</button>
    </div>,
  );
  return { input: screen.getByRole("textbox", { name: "Title" }), onSave, outside };
}

describe("EditableField's keys", () => {
  it("Enter saves and keeps focus; leaving before the answer sends the text once", async () => {
    let answer = () => {};
    const { input, onSave } = field(vi.fn<SaveValue>(() => new Promise((done) => (answer = () => done(undefined)))));
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    expect(onSave.mock.calls).toEqual([["Call the bank today", false]]);
    expect(input).toHaveFocus();
    await user.tab();
    expect(onSave).toHaveBeenCalledTimes(1);
    // Once answered (a refusal leaves the text as typed), the same text can be sent again.
    answer();
    await vi.waitFor(() => {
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
    ["after an edit, saves it and goes on to close the sheet", "\nCall back at 4", [["Ring the bank\nCall back at 4", false]]],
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

  it("a failed save: the text stays, with a line in the danger tone, until a later save stores it", async () => {
    const onSave = vi.fn<SaveValue>().mockResolvedValueOnce(undefined).mockImplementation(stored);
    field(onSave);
    const input = screen.getByRole("textbox", { name: "Title" });
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    const line = await screen.findByText("Not saved. It saves again when you leave the field.");
    expect(line).toHaveClass("qlm-field-error");
    expect(input).toHaveValue("Call the bank today");
    await user.tab();
    await vi.waitFor(() => expect(screen.queryByText(/Not saved/)).toBeNull());
    expect(onSave.mock.calls).toEqual([["Call the bank today", false], ["Call the bank today", false]]);
  });
});
