// A value field's draft through typing, commits, answers, failures and changes made elsewhere, against
// a native side that trims what it stores and answers only when the case says so.
import { describe, expect, it } from "vitest";
import { createDraftStore } from "./drafts";
import { commitValue, editValue, revertValue, saveUnshown, valueView, type ValueDraft } from "./valueDraft";

type Step =
  | ["type", string]
  | ["commit"]
  | ["answer"]
  | ["fail"]
  | ["throw"]
  | ["elsewhere", string]
  | ["escape"]
  | ["close"]
  | ["close while shown"];

interface Outcome {
  shown: string;
  stored: string;
  sent: string[];
  failed?: boolean;
  theirs?: string;
  /** Whether a draft is left: the user's text is not stored yet. */
  unsaved: boolean;
}

const KEY = "1:title";

async function run(steps: Step[]): Promise<Outcome> {
  const store = createDraftStore<ValueDraft>();
  let stored = "Call the bank";
  const sent: string[] = [];
  const waiting: Array<{ text: string; settle: (outcome: "stored" | "failed" | "threw") => Promise<void> }> = [];
  const save = (text: string) => {
    sent.push(text);
    return new Promise<string | undefined>((resolve, reject) => {
      waiting.push({
        text,
        settle(outcome) {
          if (outcome === "stored") stored = text.trim();
          if (outcome === "threw") reject(new Error("database is locked"));
          else resolve(outcome === "stored" ? stored : undefined);
          // The draft settles in the callback the save's promise runs first.
          return Promise.resolve().then(() => undefined);
        },
      });
    });
  };
  const answer = async (outcome: "stored" | "failed" | "threw") => {
    const next = waiting.shift();
    if (!next) throw new Error("no save is on its way");
    await next.settle(outcome);
  };
  for (const step of steps) {
    if (step[0] === "type") editValue(store, KEY, step[1], stored, save);
    else if (step[0] === "commit") commitValue(store, KEY, stored);
    else if (step[0] === "answer") await answer("stored");
    else if (step[0] === "fail") await answer("failed");
    else if (step[0] === "throw") await answer("threw");
    else if (step[0] === "elsewhere") stored = step[1];
    else if (step[0] === "escape") revertValue(store, KEY);
    else if (step[0] === "close") saveUnshown(store, KEY, false);
    else {
      const stop = store.subscribe(KEY, () => {});
      saveUnshown(store, KEY, false);
      stop();
    }
  }
  const draft = store.get(KEY);
  const view = valueView(draft, stored);
  return { shown: view.text, stored, sent, failed: view.failed, theirs: view.theirs, unsaved: draft !== undefined };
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
    ["a save that throws counts as failed", [["type", "Notes"], ["commit"], ["throw"]], { shown: "Notes", failed: true, unsaved: true }],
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
    ["Escape while a save is on its way: its answer shows", [["type", "X"], ["commit"], ["escape"], ["answer"]], { shown: "X", stored: "X", unsaved: false }],
    ["Escape after a failure puts the stored text back", [["type", "X"], ["commit"], ["fail"], ["escape"]], { shown: "Call the bank", failed: false, unsaved: false }],
    // The field going away.
    ["closed after a failure, the text is sent again", [["type", "Notes"], ["commit"], ["fail"], ["close"]], { sent: ["Notes", "Notes"], unsaved: true }],
    ["closed with typing never committed, the typing is sent", [["type", "Notes"], ["close"], ["answer"]], { sent: ["Notes"], stored: "Notes", unsaved: false }],
    ["closed while the save is on its way, nothing more goes out", [["type", "Notes"], ["commit"], ["close"]], { sent: ["Notes"] }],
    ["a field still shown is not sent for", [["type", "Notes"], ["commit"], ["fail"], ["close while shown"]], { sent: ["Notes"], failed: true }],
  ])("%s", async (_name, steps, expected) => {
    const outcome = await run(steps);
    expect(outcome).toMatchObject(expected);
  });
});
