// @vitest-environment node
import { describe, expect, test } from "vitest";
import { committedInput, readableInput, type CommitInputType } from "./committedInput";

describe("committedInput", () => {
  test.each([
    ["date", "2026-12-18", false, "2026-12-18"],
    ["date", "", false, ""],
    // Part-typed: the input reports nothing, with badInput set.
    ["date", "", true, undefined],
    // Years on the way to 2026 while typing it.
    ["date", "0002-12-18", false, undefined],
    ["date", "0202-12-18", false, undefined],
    ["date", "202608-12-18", false, undefined],
    ["time", "08:30", false, "08:30"],
    ["time", "08:30:15", false, "08:30:15"],
    ["time", "", true, undefined],
    ["datetime-local", "2026-03-06T14:30", false, "2026-03-06T14:30"],
    ["datetime-local", "0026-03-06T14:30", false, undefined],
    ["datetime-local", "", false, ""],
  ] as const)("%s %j (badInput %s) commits %j", (type, value, badInput, expected) => {
    expect(committedInput(type, value, badInput)).toBe(expected);
  });
});

test("readableInput puts a value in words for a sentence; the empty text stays empty", () => {
  const words = (type: CommitInputType, value: string) => readableInput(type, value).replace(/\u202f/g, " ");
  expect([words("date", "2026-03-14"), words("time", "14:30"), words("datetime-local", "2026-03-06T08:05"), words("date", "")]).toEqual([
    "Mar 14, 2026",
    "2:30 PM",
    "Mar 6, 2026, 8:05 AM",
    "",
  ]);
});
