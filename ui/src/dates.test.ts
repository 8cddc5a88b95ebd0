import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { formatShortDate, formatWhen } from "./dates";
import { isOnToday, startOfTomorrow } from "./taskRules";
import type { Task } from "./types";

// A zone with daylight saving: clocks go forward on 8 March 2026 and back on 1 November 2026.
// Set before the tables below are built, since they hold local instants.
const zone = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  process.env.TZ = zone;
});
afterEach(() => vi.useRealTimers());

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) =>
  new Date(y, mo - 1, d, h, mi, s).getTime() / 1000;

function at(now: number) {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now * 1000);
}

describe("formatWhen", () => {
  it.each<[string, number, number | null, string]>([
    ["nothing", local(2026, 6, 10, 15), null, "Unknown date"],
    ["zero", local(2026, 6, 10, 15), 0, "Unknown date"],
    ["today's midnight", local(2026, 6, 10, 15), local(2026, 6, 10), "Today, 12:00 AM"],
    ["one second before it", local(2026, 6, 10, 15), local(2026, 6, 10) - 1, "Yesterday, 11:59 PM"],
    ["a later time", local(2026, 6, 10, 15), local(2026, 6, 12, 9, 5), "Today, 9:05 AM"],
    ["six days before midnight", local(2026, 6, 10, 15), local(2026, 6, 4), "Thursday"],
    ["one second earlier", local(2026, 6, 10, 15), local(2026, 6, 4) - 1, "Jun 3"],
    ["last year", local(2026, 6, 10, 15), local(2025, 3, 5, 12), "Mar 5, 2025"],
    // The day before was 23 hours long: its eve belongs to the day before yesterday.
    ["after the spring change, the eve of the short day", local(2026, 3, 9, 10), local(2026, 3, 7, 23, 30), "Saturday"],
    ["after the spring change, the short day", local(2026, 3, 9, 10), local(2026, 3, 8, 0, 30), "Yesterday, 12:30 AM"],
    // The day before was 25 hours long: its first hour is still yesterday.
    ["after the autumn change, the long day's first hour", local(2026, 11, 2, 10), local(2026, 11, 1, 0, 30), "Yesterday, 12:30 AM"],
    ["on the autumn change, its first hour", local(2026, 11, 1, 23), local(2026, 11, 1, 0, 30), "Today, 12:30 AM"],
  ])("reads %s", (_name, now, seconds, expected) => {
    at(now);
    expect(formatWhen(seconds)).toBe(expected);
  });
});

describe("formatShortDate", () => {
  it.each<[number | null, string]>([
    [0, "Unknown"],
    [null, "Unknown"],
    [local(2026, 3, 5, 18), "Mar 5"],
  ])("of %s reads %s", (seconds, expected) => {
    expect(formatShortDate(seconds)).toBe(expected);
  });
});

describe("the Today boundary", () => {
  const task = (due_at: number): Task =>
    ({ status: "todo", bucket: "backlog", due_at, timer_started_at: null }) as unknown as Task;

  it.each<[string, number, number, boolean]>([
    ["due late on a 25-hour day", local(2026, 11, 1, 9), local(2026, 11, 1, 23, 30), true],
    ["due at the next midnight", local(2026, 11, 1, 9), local(2026, 11, 2), false],
    ["due late on a 23-hour day", local(2026, 3, 8, 9), local(2026, 3, 8, 23, 30), true],
    ["due tomorrow", local(2026, 6, 10, 9), local(2026, 6, 11, 17), false],
  ])("counts a backlog task %s", (_name, now, due, onToday) => {
    at(now);
    expect(isOnToday(task(due))).toBe(onToday);
  });

  it("is the next local midnight", () => {
    at(local(2026, 11, 1, 9));
    expect(startOfTomorrow()).toBe(local(2026, 11, 2));
  });
});
