// @vitest-environment node
import { describe, expect, it } from "vitest";
import { whenCurrent } from "./reads";

describe("whenCurrent", () => {
  it.each<[string, boolean, boolean, string[]]>([
    ["an answer while current", true, false, ["answer 7"]],
    ["a failure while current", false, false, ["failure refused"]],
    ["an answer after the read went stale", true, true, []],
    ["a failure after the read went stale", false, true, []],
  ])("hands on %s", async (_name, succeeds, dropFirst, expected) => {
    const seen: string[] = [];
    const read = succeeds ? Promise.resolve(7) : Promise.reject(new Error("refused"));
    const drop = whenCurrent(
      read,
      (answer) => seen.push(`answer ${answer}`),
      (error) => seen.push(`failure ${(error as Error).message}`),
    );
    if (dropFirst) drop();
    // The handlers whenCurrent put on the read run before this later one.
    await read.catch(() => undefined);
    expect(seen).toEqual(expected);
  });
});
