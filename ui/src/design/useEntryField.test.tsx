// The one mechanism of the fields that send what is typed as an entry: what goes out, what the
// field holds and what is held apart once the answers came, also when the field went away meanwhile.
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { HeldEntries } from "./HeldEntries";
import { entryDrafts, keepsFieldFocus, useEntryField } from "./useEntryField";

const KEY = "test-entry";

// The sends' answers, held until a step hands out the oldest one: the plan answers in order.
let waiting: { ok: () => void; fail: () => void }[] = [];
const send = vi.fn((text: string) => {
  void text;
  return new Promise<boolean>((resolve) => waiting.push({ ok: () => resolve(true), fail: () => resolve(false) }));
});
let ready = true;

function EntryLine() {
  const entry = useEntryField(KEY, send, { ready: () => ready });
  return (
    <>
      <form onSubmit={entry.submit}>
        <input ref={entry.fieldRef} aria-label="Entry" value={entry.text} onChange={(event) => entry.setText(event.target.value)} />
        <button {...keepsFieldFocus} type="submit" disabled={entry.blank}>
          Add
        </button>
      </form>
      {entry.waiting && <p role="status">Waiting</p>}
      <HeldEntries held={entry.held} onRetry={entry.retry} onDiscard={entry.discard} />
    </>
  );
}

const Page = ({ shown }: { shown: boolean }) => (shown ? <EntryLine /> : <p>Elsewhere</p>);
const field = () => screen.getByRole("textbox", { name: "Entry" });
const heldLines = () =>
  (screen.queryByRole("list", { name: "Not saved" }) ? within(screen.getByRole("list", { name: "Not saved" })).getAllByRole("listitem") : []).map(
    (line) => line.querySelector(".qlm-held-note")?.textContent,
  );

beforeEach(() => {
  waiting = [];
  ready = true;
  send.mockClear();
});

// A step types into the field (userEvent's keys, {Enter} among them), clicks Add, answers the
// oldest send still waiting, presses a held line's Try again or Discard, takes the field away or
// brings it back, or says whether the field may send.
type Step =
  | string
  | { click: "Add" }
  | { answer: "ok" | "fail" }
  | { retry: string }
  | { discard: string }
  | { field: "away" | "back" }
  | { ready: boolean };
const lineOf = (entry: string) =>
  within(screen.getByRole("list", { name: "Not saved" }))
    .getAllByRole("listitem")
    .find((line) => line.querySelector(".qlm-held-note")?.textContent === `“${entry}” wasn't saved.`)!;

/** Shows the field and plays the steps; resolves the user that typed them. */
async function play(steps: Step[]) {
  const view = render(<Page shown />);
  const user = userEvent.setup();
  for (const step of steps) {
    if (typeof step === "string") await user.type(field(), step);
    else if ("click" in step) await user.click(screen.getByRole("button", { name: step.click }));
    else if ("answer" in step) await act(async () => waiting.shift()![step.answer]());
    else if ("retry" in step) await user.click(within(lineOf(step.retry)).getByRole("button", { name: "Try again" }));
    else if ("discard" in step) await user.click(screen.getByRole("button", { name: `Discard “${step.discard}”` }));
    else if ("field" in step) view.rerender(<Page shown={step.field === "back"} />);
    else ready = step.ready;
  }
  return user;
}

const ok = { answer: "ok" } as const;
const fail = { answer: "fail" } as const;
const away = { field: "away" } as const;
const back = { field: "back" } as const;

describe("sending while earlier entries wait", () => {
  it.each<[string, Step[], string[], string, string[]]>([
    // name, steps, what was sent, the field then, the entries held apart
    ["the text leaves as it is sent; what is typed meanwhile outlives the answer", ["Lima{Enter}Mike", ok], ["Lima"], "Mike", []],
    ["two entries sent before the first answers go out as two; what follows stays", ["Lima{Enter}Mike{Enter}Nov", ok, ok], ["Lima", "Mike"], "Nov", []],
    ["Enter twice sends once", ["Lima{Enter}{Enter}", ok], ["Lima"], "", []],
    ["blank text is never sent", ["   {Enter}", { click: "Add" }], [], "   ", []],
    ["the Add button sends as Enter does", ["Lima", { click: "Add" }, "Mike", ok], ["Lima"], "Mike", []],
    ["a failed entry comes back as typed into the empty field", ["  Lima {Enter}", fail], ["  Lima "], "  Lima ", []],
    ["a failed entry is held apart from what was typed since", ["Lima{Enter}Mike", fail], ["Lima"], "Mike", ["Lima"]],
    ["the next Enter sends only the new text", ["Lima{Enter}Mike", fail, "{Enter}", ok], ["Lima", "Mike"], "", ["Lima"]],
    ["two failures beside typed text are held in the order sent", ["Lima{Enter}Mike{Enter}Nov", fail, fail], ["Lima", "Mike"], "Nov", ["Lima", "Mike"]],
    ["the first failure fills the empty field, the next is held apart", ["Lima{Enter}Mike{Enter}", fail, fail], ["Lima", "Mike"], "Lima", ["Mike"]],
    ["Try again sends the held entry alone and clears its line", ["Lima{Enter}Mike", fail, { retry: "Lima" }, ok], ["Lima", "Lima"], "Mike", []],
    ["a held entry that fails again is held again", ["Lima{Enter}Mike", fail, { retry: "Lima" }, fail], ["Lima", "Lima"], "Mike", ["Lima"]],
    [
      "a held entry that fails again into an empty field goes into the field",
      ["Lima{Enter}Mike", fail, "{Backspace}".repeat(4), { retry: "Lima" }, fail],
      ["Lima", "Lima"],
      "Lima",
      [],
    ],
    ["Discard drops a held entry and sends nothing", ["Lima{Enter}Mike{Enter}Nov", fail, fail, { discard: "Lima" }], ["Lima", "Mike"], "Nov", ["Mike"]],
    ["what was typed outlives the field going away", ["Lima", away, back], [], "Lima", []],
    ["an answer that fails while the field is away settles into its draft", ["Lima{Enter}Mike", away, fail, back], ["Lima"], "Mike", ["Lima"]],
    ["a failure while away comes back into a field left empty", ["Lima{Enter}", away, fail, back], ["Lima"], "Lima", []],
    ["a stored entry leaves nothing behind while the field is away", ["Lima{Enter}", away, ok, back], ["Lima"], "", []],
    [
      "while the field may not send, Enter and Try again leave everything where it is",
      ["Lima{Enter}Mike", fail, { ready: false }, "{Enter}", { retry: "Lima" }, { ready: true }, "{Enter}", ok],
      ["Lima", "Mike"],
      "",
      ["Lima"],
    ],
  ])("%s", async (_name, steps, sent, text, held) => {
    await play(steps);
    expect(waiting).toEqual([]);
    expect(send.mock.calls).toEqual(sent.map((entry) => [entry, false]));
    expect(field()).toHaveValue(text);
    expect(heldLines()).toEqual(held.map((entry) => `“${entry}” wasn't saved.`));
    // A draft with nothing in it is dropped, not kept under its key.
    expect(entryDrafts.keys()).toEqual(text === "" && held.length === 0 ? [] : [KEY]);
  });
});

describe("a send asked for while the field may not send", () => {
  it("is said, with the text kept in the field; once the field may send, nothing is said", async () => {
    const view = await play([{ ready: false }, "Lima{Enter}"]);
    expect(screen.getByRole("status")).toHaveTextContent("Waiting");
    expect(field()).toHaveValue("Lima");
    expect(send).not.toHaveBeenCalled();
    ready = true;
    await view.keyboard("{Enter}");
    expect(screen.queryByRole("status")).toBeNull();
    expect(send.mock.calls).toEqual([["Lima", false]]);
    await act(async () => waiting.shift()!.ok());
  });
});

describe("the held lines", () => {
  it.each<[string, "wasn't saved" | "wasn't answered", string, string]>([
    ["a short entry is quoted whole", "wasn't saved", "Lima", "“Lima” wasn't saved."],
    [
      "a long one is cut after a whole word, the closing quote right after its ellipsis",
      "wasn't saved",
      "Lima November Oscar Papa Quebec Romeo Sierra Tango",
      "“Lima November Oscar Papa Quebec Romeo…” wasn't saved.",
    ],
    ["a prompt's line breaks read as spaces", "wasn't answered", "Plan my day\n\nthen the week", "“Plan my day then the week” wasn't answered."],
  ])("%s", (_name, outcome, text, said) => {
    render(<HeldEntries held={[{ id: 1, text }]} outcome={outcome} onRetry={() => {}} onDiscard={() => {}} />);
    const list = screen.getByRole("list", { name: outcome === "wasn't saved" ? "Not saved" : "Not answered" });
    const note = list.querySelector(".qlm-held-note")!;
    expect(note.textContent).toBe(said);
    // Both quotes stand with the entry, in its type.
    expect(note.querySelector(".qlm-held-entry")!.textContent).toMatch(/^“.*”$/);
    // The button names the entry whole.
    expect(within(list).getByRole("button", { name: `Discard “${text.replace(/\s+/g, " ")}”` })).toBeTruthy();
  });
});

describe("buttons that send or go away", () => {
  it.each<[string, Step[]]>([
    ["Add", ["Lima", { click: "Add" }]],
    ["Try again", ["Lima{Enter}Mike", fail, "{Backspace}".repeat(4), { retry: "Lima" }]],
    ["Discard", ["Lima{Enter}Mike", fail, "{Backspace}".repeat(4), { discard: "Lima" }]],
  ])("%s leaves focus in the field, so the next entry typed goes there", async (_name, steps) => {
    const user = await play(steps);
    expect(field()).toHaveFocus();
    await user.keyboard("Oscar");
    expect(field()).toHaveValue("Oscar");
  });

  // Keys typed between the press and the release (the engine may hand them on before the release
  // is taken) go into the field too: the press does not take focus from it.
  it.each([
    ["Add", () => screen.getByRole("button", { name: "Add" })],
    ["Try again", () => within(screen.getByRole("listitem")).getByRole("button", { name: "Try again" })],
    ["Discard", () => screen.getByRole("button", { name: "Discard “Lima”" })],
  ])("a press on %s leaves focus in the field until its release", async (_name, button) => {
    const user = await play(["Lima{Enter}Mike", fail, "{Backspace}".repeat(4), "November"]);
    await user.pointer({ keys: "[MouseLeft>]", target: button() });
    expect(field()).toHaveFocus();
    await user.pointer({ keys: "[/MouseLeft]", target: button() });
  });
});
