// @vitest-environment node
// Under Europe/Berlin in en-US (test/setup.ts).
import { describe, expect, it } from "vitest";
import {
  estimateOption,
  fromTimeInput,
  isValidRoutine,
  newRoutine,
  presetDays,
  toTimeInput,
  toggleDay,
  type DayPreset,
} from "./routineModel";

describe("the day buttons", () => {
  it.each<[string, number[], number, number[]]>([
    ["adds a day at the end, unsorted", [1, 2, 3, 4, 5], 0, [1, 2, 3, 4, 5, 0]],
    ["adds to the end whatever the order", [5], 1, [5, 1]],
    ["takes a pressed day out", [1, 2, 3, 4, 5], 3, [1, 2, 4, 5]],
    ["takes the last pressed day out", [6], 6, []],
    ["presses a day on an empty set", [], 2, [2]],
  ])("%s", (_name, days, day, expected) => {
    expect(toggleDay(days, day)).toEqual(expected);
  });

  it("leaves the working copy's list as it was", () => {
    const days = [1, 2];
    toggleDay(days, 1);
    toggleDay(days, 3);
    expect(days).toEqual([1, 2]);
  });
});

describe("the day presets", () => {
  const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi);
  it.each<[DayPreset, Date, number[]]>([
    ["Weekdays", local(2025, 3, 26, 10), [1, 2, 3, 4, 5]],
    ["Every day", local(2025, 3, 26, 10), [0, 1, 2, 3, 4, 5, 6]],
    ["Weekly", local(2025, 3, 26, 10), [3]],
    ["Weekly", local(2025, 3, 30, 12), [0]],
    // 00:30 on Monday in Berlin is still Sunday in UTC: the local day counts.
    ["Weekly", local(2025, 3, 31, 0, 30), [1]],
    ["Weekly", local(2025, 3, 29, 23, 59), [6]],
  ])("%s on %s sets %j", (preset, now, expected) => {
    expect(presetDays(preset, now)).toEqual(expected);
  });
});

describe("a routine the dialog may save", () => {
  it.each<[string, string, number[], boolean]>([
    ["a title and the weekdays", "Check site emails", [1, 2, 3, 4, 5], true],
    ["a title and one day", "Back up", [0], true],
    ["no day", "Back up", [], false],
    ["no title", "", [1], false],
    ["a title of blanks", " \t\u00a0", [1], false],
  ])("%s: %j", (_name, title, days, expected) => {
    expect(isValidRoutine({ title, days })).toBe(expected);
  });
});

describe("newRoutine", () => {
  it("is a fresh copy each time: a dialog's changes never reach the next new routine", () => {
    const first = newRoutine();
    first.days.push(6);
    first.title = "Changed";
    const next = newRoutine();
    expect([next.title, next.days]).toEqual(["", [1, 2, 3, 4, 5]]);
  });
});

describe("the time input", () => {
  it.each<[number | null, string]>([
    [null, ""],
    [0, "00:00"],
    [540, "09:00"],
    [545, "09:05"],
    [1439, "23:59"],
  ])("shows %j as %j and reads it back", (minute, text) => {
    expect(toTimeInput(minute)).toBe(text);
    expect(fromTimeInput(text)).toBe(minute);
  });

  it.each<[string, number | null]>([
    ["14:30:15", 870],
    ["9:00", null],
    ["soon", null],
  ])("reads %j as %j", (text, expected) => {
    expect(fromTimeInput(text)).toBe(expected);
  });
});

describe("the estimate select", () => {
  it.each<[number | null, string | null]>([
    [null, "none"],
    [15, "15"],
    [120, "120"],
    // From the assistant or the import: no option is chosen, and the value stays until one is.
    [25, null],
    [0, null],
  ])("shows the estimate %j as the option %j", (minutes, expected) => {
    expect(estimateOption(minutes)).toBe(expected);
  });
});
