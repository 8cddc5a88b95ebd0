// A single-line field's keys: Enter saves where the user is, Escape undoes an edit and nothing else.
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { EditableField } from "./EditableField";

function field(onSave = vi.fn()) {
  // The key events that get past the field, as the sheet around it sees them.
  const outside = vi.fn();
  render(
    <div onKeyDown={(event) => outside(event.key)}>
      <EditableField label="Title" value="Call the bank" onSave={onSave} />
      <button type="button">Next</button>
    </div>,
  );
  return { input: screen.getByRole("textbox", { name: "Title" }), onSave, outside };
}

describe("EditableField's keys", () => {
  it("Enter saves and keeps focus; leaving before the answer sends the text once", async () => {
    let answer = () => {};
    const { input, onSave } = field(vi.fn(() => new Promise<void>((done) => (answer = done))));
    const user = userEvent.setup();
    await user.type(input, " today{Enter}");
    expect(onSave.mock.calls).toEqual([["Call the bank today"]]);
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
