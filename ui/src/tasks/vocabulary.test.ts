// @vitest-environment node
// Runs under Europe/Berlin in en-US (test/setup.ts): clocks went forward on Sunday 30 March 2025
// (a 23-hour day) and back on Sunday 26 October 2025 (a 25-hour day).
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../types";
import { taskRecord } from "../../test/taskRecord.mjs";
import {
  bucketLabel,
  byPriority,
  describeDays,
  dueLabel,
  formatDuration,
  formatMinuteOfDay,
  formatMinutes,
  formatReminder,
  fromDateInput,
  fromEstimateInput,
  fromDateTimeInput,
  isOnToday,
  priorityInfo,
  startOfToday,
  startOfTomorrow,
  statusInfo,
  toDateInput,
  toDateTimeInput,
  toEstimateInput,
  timerBarValue,
  trackedSeconds,
} from "./vocabulary";

/** A local instant in whole seconds. */
const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime() / 1000;
const utc = (iso: string) => Date.parse(iso) / 1000;

const task = (fields: Partial<Task>): Task => taskRecord(fields.id ?? 1, { bucket: "backlog", ...fields });

afterEach(() => vi.useRealTimers());

describe("the value sets", () => {
  it.each<[string, () => unknown, unknown]>([
    ["statusInfo of a listed status", () => statusInfo("waiting"), { value: "waiting", label: "Waiting", tone: "warning" }],
    ["statusInfo of an unlisted status", () => statusInfo("Done"), { value: "todo", label: "To do", tone: "neutral" }],
    ["priorityInfo of a listed priority", () => priorityInfo("urgent"), { value: "urgent", label: "Urgent", tone: "danger" }],
    ["priorityInfo of an unlisted priority", () => priorityInfo("critical"), { value: "normal", label: "Normal", tone: "info" }],
    ["bucketLabel of a listed bucket", () => bucketLabel("this_week"), "This week"],
    ["bucketLabel of an unlisted bucket", () => bucketLabel("someday"), "someday"],
  ])("%s", (_name, call, expected) => {
    expect(call()).toEqual(expected);
  });
});

describe("describeDays", () => {
  it.each<[number[], string]>([
    [[3, 0, 6, 1, 5, 2, 4], "Every day"],
    [[5, 4, 3, 2, 1], "Weekdays"],
    [[6, 0], "Weekends"],
    [[5], "Fri"],
    [[0, 1, 3], "Mon, Wed, Sun"],
    [[6, 0, 1], "Mon, Sat, Sun"],
    // Not de-duplicated, so a repeated day spoils the named sets.
    [[0, 6, 6], "Sat, Sat, Sun"],
    [[], ""],
  ])("of %j reads %j", (days, expected) => {
    expect(describeDays(days)).toBe(expected);
  });

  it("leaves the caller's list as it was", () => {
    const days = [6, 0, 1];
    describeDays(days);
    expect(days).toEqual([6, 0, 1]);
  });
});

describe("formatMinuteOfDay", () => {
  it.each<[string, number, number, string]>([
    ["9 in the morning", local(2025, 6, 4, 12), 540, "9:00 AM"],
    ["midnight", local(2025, 6, 4, 12), 0, "12:00 AM"],
    ["the last minute", local(2025, 6, 4, 12), 1439, "11:59 PM"],
    ["an hour the clocks skip, on that day", local(2025, 3, 30, 12), 150, "2:30 AM"],
    ["an hour the clocks repeat, on that day", local(2025, 10, 26, 12), 150, "2:30 AM"],
  ])("reads %s", (_name, today, minute, expected) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(today * 1000);
    expect(formatMinuteOfDay(minute)).toBe(expected);
  });
});

describe("dueLabel", () => {
  const wednesday = local(2025, 3, 26, 10);
  it.each<[string, number, number | null, ReturnType<typeof dueLabel>]>([
    ["nothing", wednesday, null, undefined],
    ["zero", wednesday, 0, undefined],
    ["00:30 today", wednesday, local(2025, 3, 26, 0, 30), { label: "Today", overdue: false, soon: true }],
    ["earlier today", wednesday, local(2025, 3, 26, 8), { label: "Today", overdue: false, soon: true }],
    ["23:59 yesterday", wednesday, local(2025, 3, 25, 23, 59), { label: "Yesterday", overdue: true, soon: false }],
    ["tomorrow", wednesday, local(2025, 3, 27, 17), { label: "Tomorrow", overdue: false, soon: true }],
    ["two days ahead", wednesday, local(2025, 3, 28, 9), { label: "Fri", overdue: false, soon: false }],
    ["six days ahead, over the short day", wednesday, local(2025, 4, 1, 17), { label: "Tue", overdue: false, soon: false }],
    ["exactly seven days ahead", wednesday, local(2025, 4, 2, 10), { label: "Apr 2", overdue: false, soon: false }],
    ["two days back", wednesday, local(2025, 3, 24, 17), { label: "Mar 24", overdue: true, soon: false }],
    // The day before was 23 hours long; it is still yesterday, and the day before it two days back.
    ["after the short day, that day", local(2025, 3, 31, 10), local(2025, 3, 30, 12), { label: "Yesterday", overdue: true, soon: false }],
    ["after the short day, the day before", local(2025, 3, 31, 10), local(2025, 3, 29, 12), { label: "Mar 29", overdue: true, soon: false }],
    // Tomorrow is 25 hours long.
    ["before the long day, its last half hour", local(2025, 10, 25, 10), local(2025, 10, 26, 23, 30), { label: "Tomorrow", overdue: false, soon: true }],
    ["before the long day, the day after it", local(2025, 10, 25, 10), local(2025, 10, 27, 9), { label: "Mon", overdue: false, soon: false }],
  ])("of %s", (_name, now, at, expected) => {
    expect(dueLabel(at, now)).toEqual(expected);
  });
});

describe("formatReminder", () => {
  const wednesday = local(2025, 3, 26, 10);
  it.each<[string, number, string]>([
    ["at 15:00 today", local(2025, 3, 26, 15), "Today 3:00 PM"],
    ["three days ahead", local(2025, 3, 29, 9), "Sat 9:00 AM"],
    ["ten days ahead", local(2025, 4, 5, 9, 5), "Apr 5 9:05 AM"],
    ["on the short day, after the change", local(2025, 3, 30, 3, 15), "Sun 3:15 AM"],
  ])("reads a reminder %s", (_name, at, expected) => {
    expect(formatReminder(at, wednesday)).toBe(expected);
  });
});

describe("date-and-time inputs", () => {
  it.each<[string, number | null, string]>([
    ["nothing", null, ""],
    ["zero", 0, ""],
    ["a local time", local(2025, 3, 5, 9, 7), "2025-03-05T09:07"],
    ["the first hour after the spring change", local(2025, 3, 30, 3, 30), "2025-03-30T03:30"],
    ["the first of the repeated hours", utc("2025-10-26T00:30:00Z"), "2025-10-26T02:30"],
    ["the second of the repeated hours", utc("2025-10-26T01:30:00Z"), "2025-10-26T02:30"],
  ])("toDateTimeInput of %s", (_name, at, expected) => {
    expect(toDateTimeInput(at)).toBe(expected);
  });

  it.each<[string, string, number | undefined]>([
    ["the empty text", "", undefined],
    ["a local date and time", "2025-03-05T14:30", local(2025, 3, 5, 14, 30)],
    ["a local time on the short day", "2025-03-30T12:00", utc("2025-03-30T10:00:00Z")],
    ["a local time on the long day", "2025-10-26T12:00", utc("2025-10-26T11:00:00Z")],
    ["seconds and a fraction, rounded down", "2025-03-05T14:30:59.999Z", utc("2025-03-05T14:30:59Z")],
    ["UTC", "2025-03-05T14:30Z", utc("2025-03-05T14:30:00Z")],
    ["an offset", "2025-03-05T14:30+05:30", utc("2025-03-05T09:00:00Z")],
    ["a date alone, which is midnight UTC", "2025-03-05", utc("2025-03-05T00:00:00Z")],
    ["a written-out date", "March 5, 2025", undefined],
    ["a slashed date", "3/5/2025", undefined],
    ["a blank between date and time", "2025-03-05 14:30", undefined],
    ["a month that does not exist", "2025-13-05T10:00", undefined],
    ["text", "soon", undefined],
  ])("fromDateTimeInput of %s", (_name, value, expected) => {
    expect(fromDateTimeInput(value)).toBe(expected);
  });

  it("reads back what it writes", () => {
    const at = local(2025, 10, 26, 16, 45);
    expect(fromDateTimeInput(toDateTimeInput(at))).toBe(at);
  });
});

describe("date inputs", () => {
  it.each<[string, number | null, string]>([
    ["nothing", null, ""],
    ["a late local time, which is the next day in UTC", local(2025, 3, 5, 23, 30), "2025-03-05"],
    ["an early local time, which is the day before in UTC", local(2025, 3, 5, 0, 30), "2025-03-05"],
  ])("toDateInput of %s", (_name, at, expected) => {
    expect(toDateInput(at)).toBe(expected);
  });

  it.each<[string, string, number | undefined]>([
    ["the empty text", "", undefined],
    ["a day", "2025-03-14", local(2025, 3, 14, 17)],
    ["the short day", "2025-03-30", utc("2025-03-30T15:00:00Z")],
    ["the long day", "2025-10-26", utc("2025-10-26T16:00:00Z")],
    ["parts without leading zeros", "2025-3-5", local(2025, 3, 5, 17)],
    ["two parts", "2025-03", undefined],
    ["a part that is not a number", "2025-03-xx", undefined],
    ["a date and time", "2025-03-05T10:00", undefined],
  ])("fromDateInput of %s", (_name, value, expected) => {
    expect(fromDateInput(value)).toBe(expected);
  });

  it("keeps a year below 100 where it is, not in the 1900s", () => {
    const at = fromDateInput("0099-05-01")!;
    const day = new Date(at * 1000);
    expect([day.getFullYear(), day.getMonth(), day.getDate(), day.getHours()]).toEqual([99, 4, 1, 17]);
    expect(toDateInput(at)).toBe("0099-05-01");
  });
});

describe("estimate selects", () => {
  it.each<[number | null, string]>([
    [null, "none"],
    [0, "0"],
    [90, "90"],
  ])("show the estimate %j as %j and read it back", (minutes, value) => {
    expect(toEstimateInput(minutes)).toBe(value);
    expect(fromEstimateInput(value)).toBe(minutes);
  });
});

describe("durations", () => {
  it.each<[number, string, string]>([
    [0, "0m", "0:00"],
    [59, "0m", "0:59"],
    [725, "12m", "12:05"],
    [3600, "1h", "1:00:00"],
    [3660, "1h 1m", "1:01:00"],
    [5430, "1h 30m", "1:30:30"],
    [36000 + 59, "10h", "10:00:59"],
  ])("%i seconds read %j and %j", (seconds, short, clock) => {
    expect(formatDuration(seconds)).toBe(short);
    expect(formatDuration(seconds, true)).toBe(clock);
  });

  it.each<[number | null | undefined, string | undefined]>([
    [undefined, undefined],
    [null, undefined],
    [0, undefined],
    [25, "25m"],
    [90, "1h 30m"],
    [480, "8h"],
  ])("formatMinutes of %j reads %j", (minutes, expected) => {
    expect(formatMinutes(minutes)).toBe(expected);
  });

  it.each<[string, Partial<Task>, number]>([
    ["no timer", { tracked_seconds: 120 }, 120],
    ["a running timer, whole seconds only", { tracked_seconds: 120, timer_started_at: 1000 }, 120 + 30],
    ["a timer started in the future", { tracked_seconds: 120, timer_started_at: 1100 }, 120],
  ])("trackedSeconds with %s", (_name, fields, expected) => {
    expect(trackedSeconds(task(fields), 1030.9)).toBe(expected);
  });
});

describe("timerBarValue", () => {
  it.each([
    ["nothing tracked", 0, 3600, 0],
    ["within a step", 5, 3600, 0],
    ["at a step", 6, 3600, 6],
    ["between steps, floored", 20, 3600, 18],
    ["at the estimate", 3600, 3600, 3600],
    ["over the estimate, held full", 5000, 3600, 3600],
    ["a short estimate moves every second", 7, 600, 7],
  ])("%s", (_name, tracked, estimate, expected) => {
    expect(timerBarValue(tracked, estimate)).toBeCloseTo(expected, 9);
  });
});

describe("byPriority", () => {
  it("orders urgent, high, normal, low, then by sort order, keeping ties in list order", () => {
    const list = [
      task({ id: 1, priority: "low", sort_order: 1 }),
      task({ id: 2, priority: "normal", sort_order: 9 }),
      task({ id: 3, priority: "urgent", sort_order: 5 }),
      task({ id: 4, priority: "normal", sort_order: 2 }),
      task({ id: 5, priority: "high", sort_order: 3 }),
      task({ id: 6, priority: "normal", sort_order: 2 }),
    ];
    expect([...list].sort(byPriority).map((t) => t.id)).toEqual([3, 5, 4, 6, 2, 1]);
  });
});

describe("the Today boundary", () => {
  it.each<[string, number, number, number]>([
    ["an ordinary day", local(2025, 6, 4, 9), local(2025, 6, 4), local(2025, 6, 5)],
    ["the short day", local(2025, 3, 30, 9), local(2025, 3, 30), local(2025, 3, 30) + 23 * 3600],
    ["the long day", local(2025, 10, 26, 9), local(2025, 10, 26), local(2025, 10, 26) + 25 * 3600],
    ["the first second of a day", local(2025, 6, 4), local(2025, 6, 4), local(2025, 6, 5)],
  ])("on %s runs from one local midnight to the next", (_name, now, start, end) => {
    expect(startOfToday(now)).toBe(start);
    expect(startOfTomorrow(now)).toBe(end);
  });

  it("reads the moment when given no time", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(local(2025, 10, 26, 9) * 1000);
    expect([startOfToday(), startOfTomorrow()]).toEqual([local(2025, 10, 26), local(2025, 10, 27)]);
  });

  it.each<[string, number, Partial<Task>, boolean]>([
    ["a backlog task due today at 17:00", local(2025, 6, 4, 9), { due_at: local(2025, 6, 4, 17) }, true],
    ["a backlog task due tomorrow", local(2025, 6, 4, 9), { due_at: local(2025, 6, 5, 17) }, false],
    ["a done task due yesterday", local(2025, 6, 4, 9), { status: "done", due_at: local(2025, 6, 3, 17) }, false],
    ["a done task in today", local(2025, 6, 4, 9), { status: "done", bucket: "today" }, false],
    ["a task in today without a due date", local(2025, 6, 4, 9), { bucket: "today" }, true],
    ["a waiting next-week task overdue", local(2025, 6, 4, 9), { status: "waiting", bucket: "next_week", due_at: local(2025, 5, 1, 17) }, true],
    ["a backlog task due late on the long day", local(2025, 10, 26, 9), { due_at: local(2025, 10, 26, 23, 30) }, true],
    ["a backlog task due at the midnight after the short day", local(2025, 3, 30, 9), { due_at: local(2025, 3, 31) }, false],
  ])("counts %s", (_name, now, fields, expected) => {
    expect(isOnToday(task(fields), now)).toBe(expected);
  });
});
