// An entry field's draft: which text is an entry the user sent (back in the field after its send
// failed, as the field holds it now) and which is text merely typed.
import { describe, expect, it } from "vitest";
import { failed, returnedEntry, taken, typed, type EntryDraft } from "./entryDraft";

type Step = ["type", string] | ["send"] | ["fail", string];

function run(steps: Step[]): EntryDraft | undefined {
  let draft: EntryDraft | undefined;
  let id = 1;
  for (const step of steps) {
    if (step[0] === "type") draft = typed(draft, step[1]);
    else if (step[0] === "send") draft = taken(draft)?.draft;
    else draft = failed(draft, step[1], id++);
  }
  return draft;
}

describe("an entry back in its field", () => {
  it.each<[string, Step[], string | undefined]>([
    ["as it came back, it is the entry sent", [["type", "Buy stamps"], ["send"], ["fail", "Buy stamps"]], "Buy stamps"],
    ["edited since, it is the entry as the field holds it", [["type", "Buy stamps"], ["send"], ["fail", "Buy stamps"], ["type", "Buy stamps x"]], "Buy stamps x"],
    ["emptied, it is let go: typed anew, it is text merely typed", [["type", "Buy stamps"], ["send"], ["fail", "Buy stamps"], ["type", ""], ["type", "Post"]], undefined],
    ["emptied to blanks, it is let go", [["type", "Buy stamps"], ["send"], ["fail", "Buy stamps"], ["type", "  "], ["type", "  Post"]], undefined],
    ["sent again, the field holds none", [["type", "Buy stamps"], ["send"], ["fail", "Buy stamps"], ["send"]], undefined],
    ["failing while the field holds other text, it is held apart, not in the field", [["type", "Buy stamps"], ["send"], ["type", "Post"], ["fail", "Buy stamps"]], undefined],
    ["text typed and never sent is none", [["type", "Buy stamps"]], undefined],
  ])("%s", (_name, steps, entry) => {
    expect(returnedEntry(run(steps))).toBe(entry);
  });
});
