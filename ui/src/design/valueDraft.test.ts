// A value field's draft through typing, commits, answers, failures and changes made elsewhere, against
// a native side that trims what it stores, refuses a blank text and answers only when the case says so.
import { describe, expect, it } from "vitest";
import { createDraftStore } from "./drafts";
import { commitValue, editValue, flushValues, revertValue, saveMark, saveUnshown, unsavedValues, valueView, type FlushRefusal, type ValueDraft } from "./valueDraft";

type Step =
  | ["type", string]
  | ["type parts"]
  | ["commit"]
  | ["answer"]
  | ["fail"]
  | ["elsewhere", string]
  | ["escape"]
  | ["close"]
  | ["close while shown"]
  /** A closed field's draft sent again after a listing or a while. */
  | ["retry"]
  /** The field goes with nothing saved as it goes (the window's closing holds it). */
  | ["hide"]
  /** The window closing: the store flushed, and then what it came to. */
  | ["flush"]
  | ["flushed"];

interface Outcome {
  shown: string;
  stored: string;
  sent: string[];
  failed?: boolean;
  theirs?: string;
  /** What stands under the field once the user has left it. */
  mark?: string;
  /** The failures told, each as its text. */
  told: string[];
  /** Whether a draft is left: the user's text is not stored yet. */
  unsaved: boolean;
  /** What Escape said: whether it had typing to put back. */
  escaped?: boolean;
  /** Once flushed: the texts refused meanwhile and gone, and the texts the store still holds unsaved. */
  flushed?: { refused: string[]; unsaved: string[] };
}

const KEY = "1:title";

async function run(steps: Step[]): Promise<Outcome> {
  const store = createDraftStore<ValueDraft>();
  let stored = "Call the bank";
  const sent: string[] = [];
  const told: string[] = [];
  let escaped: boolean | undefined;
  const waiting: Array<{ text: string; settle: (outcome: "stored" | "failed") => Promise<void> }> = [];
  const save = (text: string) => {
    sent.push(text);
    return new Promise<string>((resolve, reject) => {
      waiting.push({
        text,
        settle(outcome) {
          if (outcome === "failed") reject("database is locked");
          else if (text.trim() === "") reject("Give the task a name.");
          else resolve((stored = text.trim()));
          // The draft settles in the callback the save's promise runs first.
          return Promise.resolve().then(() => undefined);
        },
      });
    });
  };
  const saver = { save, tell: (error: unknown) => void told.push(String(error)) };
  const answer = async (outcome: "stored" | "failed") => {
    const next = waiting.shift();
    if (!next) throw new Error("no save is on its way");
    await next.settle(outcome);
  };
  // The field shows the draft until the case closes it.
  const unshow = store.subscribe(KEY, () => {});
  let flushing: Promise<FlushRefusal[]> | undefined;
  let flushed: Outcome["flushed"];
  for (const step of steps) {
    if (step[0] === "type") editValue(store, KEY, step[1], stored, saver);
    // A date half typed: the input reports the empty text.
    else if (step[0] === "type parts") editValue(store, KEY, "", stored, saver, true);
    else if (step[0] === "commit") commitValue(store, KEY, stored);
    else if (step[0] === "answer") await answer("stored");
    else if (step[0] === "fail") await answer("failed");
    else if (step[0] === "elsewhere") stored = step[1];
    else if (step[0] === "escape") escaped = revertValue(store, KEY);
    else if (step[0] === "close") {
      unshow();
      saveUnshown(store, KEY, false);
    } else if (step[0] === "retry") saveUnshown(store, KEY, true);
    else if (step[0] === "hide") unshow();
    else if (step[0] === "flush") flushing = flushValues(store);
    else if (step[0] === "flushed") {
      const refused = (await flushing!).map(({ text, message }) => `${text}: ${message}`);
      flushed = {
        refused,
        unsaved: unsavedValues(store).map(({ text, refused: why, partial }) => (partial ? `parts: "${text}"` : why ? `${text}: ${why}` : text)),
      };
    } else saveUnshown(store, KEY, false);
  }
  const draft = store.get(KEY);
  const view = valueView(draft, stored);
  return {
    shown: view.text,
    stored,
    sent,
    failed: view.failed,
    theirs: view.theirs,
    mark: saveMark(view, false),
    told,
    unsaved: draft !== undefined,
    escaped,
    flushed,
  };
}

describe("a value field's draft", () => {
  it.each<[string, Step[], Partial<Outcome>]>([
    // The answer and what was typed after the save went out.
    ["an answer with nothing typed since shows what was stored", [["type", " Call Ada "], ["commit"], ["answer"]], { shown: "Call Ada", stored: "Call Ada", unsaved: false }],
    [
      "an answer after typing on keeps the typing, unsaved, and no note",
      [["type", "renewal X"], ["commit"], ["type", "renewal XY"], ["answer"]],
      { shown: "renewal XY", stored: "renewal X", sent: ["renewal X"], theirs: undefined, unsaved: true },
    ],
    [
      "the next commit sends the typing that followed",
      [["type", "renewal X"], ["commit"], ["type", "renewal XY"], ["answer"], ["commit"], ["answer"]],
      { shown: "renewal XY", stored: "renewal XY", sent: ["renewal X", "renewal XY"], unsaved: false },
    ],
    [
      "commits while a save is on its way send each text once, the newest after it settles",
      [["type", "X"], ["commit"], ["commit"], ["type", "XY"], ["commit"], ["commit"], ["answer"]],
      { shown: "XY", stored: "X", sent: ["X", "XY"], unsaved: true },
    ],
    [
      "typed back to what is on its way, nothing more goes out",
      [["type", "X"], ["commit"], ["type", "XY"], ["commit"], ["type", "X"], ["answer"]],
      { shown: "X", stored: "X", sent: ["X"], unsaved: false },
    ],
    [
      "typed back to the stored text while a save is on its way, the typing stays",
      [["type", "X"], ["commit"], ["type", "Call the bank"], ["answer"]],
      { shown: "Call the bank", stored: "X", sent: ["X"], unsaved: true },
    ],
    ["typed back to the stored text, nothing is left to save", [["type", "X"], ["type", "Call the bank"], ["commit"]], { sent: [], unsaved: false }],
    // Changes made elsewhere.
    [
      "a change elsewhere under the typing keeps the typing and names theirs",
      [["type", "Mine"], ["elsewhere", "Changed elsewhere"]],
      { shown: "Mine", theirs: "Changed elsewhere", sent: [], unsaved: true },
    ],
    [
      "committed after a change elsewhere, the typing is stored and the note goes",
      [["type", "Mine"], ["elsewhere", "Changed elsewhere"], ["commit"], ["answer"]],
      { shown: "Mine", stored: "Mine", theirs: undefined, unsaved: false },
    ],
    ["Escape after a change elsewhere takes theirs", [["type", "Mine"], ["elsewhere", "Theirs"], ["escape"]], { shown: "Theirs", sent: [], unsaved: false }],
    ["with nothing typed, the field follows a change elsewhere", [["elsewhere", "Theirs"]], { shown: "Theirs", theirs: undefined, unsaved: false }],
    [
      "a change elsewhere to the very text typed is no conflict",
      [["type", "Same"], ["elsewhere", "Same"]],
      { shown: "Same", theirs: undefined },
    ],
    // Failures.
    ["a failed save keeps the text, marked", [["type", "Notes"], ["commit"], ["fail"]], { shown: "Notes", failed: true, sent: ["Notes"], unsaved: true }],
    [
      "after a failure the next commit sends the text again, and its answer clears the mark",
      [["type", "Notes"], ["commit"], ["fail"], ["commit"], ["answer"]],
      { shown: "Notes", stored: "Notes", failed: false, sent: ["Notes", "Notes"], unsaved: false },
    ],
    [
      "a failure with newer typing committed meanwhile sends the newer text; the mark stays until stored",
      [["type", "X"], ["commit"], ["type", "XY"], ["commit"], ["fail"]],
      { shown: "XY", failed: true, sent: ["X", "XY"], unsaved: true },
    ],
    [
      "one failure, one toast: the same text failing again at a commit, a close and a retry is not told again",
      [["type", "Notes"], ["commit"], ["fail"], ["commit"], ["fail"], ["close"], ["fail"], ["retry"], ["fail"]],
      { sent: ["Notes", "Notes", "Notes", "Notes"], told: ["database is locked"], failed: true, unsaved: true },
    ],
    [
      "a newer text that fails is told in its turn",
      [["type", "X"], ["commit"], ["fail"], ["type", "XY"], ["commit"], ["fail"]],
      { told: ["database is locked", "database is locked"] },
    ],
    // Refusals: the plan answered, and would answer the same again.
    [
      "a refused text is told once and kept, marked with the refusal; commits do not send it again",
      [["type", " "], ["commit"], ["answer"], ["commit"], ["commit"]],
      { shown: " ", sent: [" "], told: ["Give the task a name."], mark: "Not saved. Give the task a name.", failed: false, unsaved: true },
    ],
    [
      "closed after a refusal, nothing is sent and the stored text stands, unmarked",
      [["type", " "], ["commit"], ["answer"], ["close"]],
      { shown: "Call the bank", sent: [" "], mark: undefined, unsaved: false },
    ],
    [
      "a refusal coming to a retry of a closed field is told, and the stored text stands",
      [["type", ""], ["close"], ["fail"], ["retry"], ["answer"]],
      { shown: "Call the bank", sent: ["", ""], told: ["database is locked", "Give the task a name."], unsaved: false },
    ],
    [
      "changed after a refusal, the text goes out as any other",
      [["type", ""], ["commit"], ["answer"], ["type", "Call Ada"], ["commit"], ["answer"]],
      { shown: "Call Ada", stored: "Call Ada", sent: ["", "Call Ada"], mark: undefined, unsaved: false },
    ],
    [
      "typed back to the refused text, it is not sent again",
      [["type", ""], ["commit"], ["answer"], ["type", "C"], ["type", ""], ["commit"]],
      { sent: [""], mark: "Not saved. Give the task a name." },
    ],
    [
      "refused with newer typing committed meanwhile, the newer text goes out",
      [["type", ""], ["commit"], ["type", "Call Ada"], ["commit"], ["answer"], ["answer"]],
      { stored: "Call Ada", sent: ["", "Call Ada"], told: ["Give the task a name."], unsaved: false },
    ],
    // Parts typed that make no value yet (a date half typed).
    [
      "parts typed, changed elsewhere: the parts stay and theirs is named",
      [["type parts"], ["elsewhere", "2031-01-06"]],
      { shown: "", theirs: "2031-01-06", sent: [], unsaved: true },
    ],
    [
      "parts typed over an empty value are typing too",
      [["elsewhere", ""], ["type parts"], ["elsewhere", "2031-01-06"]],
      { shown: "", theirs: "2031-01-06", unsaved: true },
    ],
    [
      "parts typed, changed elsewhere, then completed: the user's value goes out, nothing of theirs",
      [["type parts"], ["elsewhere", "2031-01-06"], ["type", "2030-12-15"], ["commit"], ["answer"]],
      { stored: "2030-12-15", sent: ["2030-12-15"], unsaved: false },
    ],
    [
      "parts typed are sent by no commit, and go with the field",
      [["type parts"], ["commit"], ["close"]],
      { shown: "Call the bank", sent: [], unsaved: false },
    ],
    [
      "an answer leaves parts typed since",
      [["type", "X"], ["commit"], ["type parts"], ["answer"]],
      { shown: "", stored: "X", unsaved: true },
    ],
    [
      "a commit asked for before parts were typed sends nothing once the save settles",
      [["type", "X"], ["commit"], ["type", "XY"], ["commit"], ["type parts"], ["fail"]],
      { sent: ["X"], unsaved: true },
    ],
    [
      "Escape over parts typed while a save is on its way puts back the text on its way",
      [["type", "X"], ["commit"], ["type parts"], ["escape"]],
      { shown: "X", escaped: true },
    ],
    // Escape.
    [
      "Escape while a save is on its way, nothing typed since: nothing to put back, the field keeps what it stores",
      [["type", "X"], ["commit"], ["escape"]],
      { shown: "X", stored: "Call the bank", escaped: false, unsaved: true },
    ],
    ["Escape while a save is on its way: its answer shows", [["type", "X"], ["commit"], ["escape"], ["answer"]], { shown: "X", stored: "X", unsaved: false }],
    [
      "Escape after typing on while a save is on its way puts back the text on its way, not the old value",
      [["type", "X"], ["commit"], ["type", "XY"], ["commit"], ["escape"], ["answer"]],
      { shown: "X", stored: "X", sent: ["X"], escaped: true, unsaved: false },
    ],
    ["Escape after a failure puts the stored text back", [["type", "X"], ["commit"], ["fail"], ["escape"]], { shown: "Call the bank", failed: false, unsaved: false }],
    // The field going away.
    ["closed after a failure, the text is sent again", [["type", "Notes"], ["commit"], ["fail"], ["close"]], { sent: ["Notes", "Notes"], unsaved: true }],
    ["closed with typing never committed, the typing is sent", [["type", "Notes"], ["close"], ["answer"]], { sent: ["Notes"], stored: "Notes", unsaved: false }],
    ["closed while the save is on its way, nothing more goes out", [["type", "Notes"], ["commit"], ["close"]], { sent: ["Notes"] }],
    ["a field still shown is not sent for", [["type", "Notes"], ["commit"], ["fail"], ["close while shown"]], { sent: ["Notes"], failed: true }],
    // The window closing: what is sent, what goes with its field, what stays listed, and no toast.
    ["closing the window sends the typing once, and nothing is left", [["type", "Call Ada"], ["flush"], ["answer"], ["flushed"]], { sent: ["Call Ada"], flushed: { refused: [], unsaved: [] }, told: [] }],
    // Parts that make no value are not sent, and listed while their field shows them; a field
    // that went took them with it.
    ["closing the window lists a date half typed in its field, and sends nothing", [["type parts"], ["flush"], ["flushed"]], { sent: [], flushed: { refused: [], unsaved: ['parts: ""'] } }],
    [
      "closing the window lists a date half typed over a change made elsewhere, and sends nothing",
      [["type parts"], ["elsewhere", "2031-01-06"], ["flush"], ["flushed"]],
      { sent: [], flushed: { refused: [], unsaved: ['parts: ""'] } },
    ],
    ["closing the window after a date half typed went with its field lists nothing", [["type parts"], ["close"], ["flush"], ["flushed"]], { sent: [], flushed: { refused: [], unsaved: [] } }],
    [
      "closing the window sends no text the plan refused, and lists it with the refusal",
      [["type", " "], ["commit"], ["answer"], ["flush"], ["flushed"]],
      { sent: [" "], told: ["Give the task a name."], flushed: { refused: [], unsaved: [" : Give the task a name."] } },
    ],
    [
      "closing the window sends a failed text again; failing again it is listed, told no second time",
      [["type", "X"], ["commit"], ["fail"], ["flush"], ["fail"], ["flushed"]],
      { sent: ["X", "X"], told: ["database is locked"], flushed: { refused: [], unsaved: ["X"] } },
    ],
    [
      "a closed field's text refused as the window closes goes with its field, is given back, and told by no toast",
      [["type", " "], ["commit"], ["fail"], ["hide"], ["flush"], ["answer"], ["flushed"]],
      { sent: [" ", " "], told: ["database is locked"], unsaved: false, flushed: { refused: [" : Give the task a name."], unsaved: [] } },
    ],
  ])("%s", async (_name, steps, expected) => {
    const outcome = await run(steps);
    expect(outcome).toMatchObject(expected);
  });
});

describe("a flush of drafts whose field is gone", () => {
  it("a text refused as it is flushed goes from the store, told with whose it was", async () => {
    const store = createDraftStore<ValueDraft>();
    const save = () => Promise.reject("That task no longer exists.");
    editValue(store, "1:notes", "Ask for Ada", "", { save, owner: "Call the bank" });
    expect(await flushValues(store)).toEqual([{ key: "1:notes", text: "Ask for Ada", message: "That task no longer exists.", owner: "Call the bank" }]);
    expect(store.keys()).toEqual([]);
  });
});
