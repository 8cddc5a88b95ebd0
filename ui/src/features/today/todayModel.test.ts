// @vitest-environment node
// Under Europe/Berlin in en-US (test/setup.ts).
import { describe, expect, it } from "vitest";
import type { Task } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import { greeting, todayModel } from "./todayModel";

const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime() / 1000;

let nextId = 1;
const task = (title: string, fields: Partial<Task> = {}): Task => taskRecord(nextId++, { title, ...fields });
const titles = (list: Task[]) => list.map((t) => t.title);

describe("todayModel on a Wednesday at 10:00", () => {
  const now = local(2025, 3, 26, 10);
  const plan = [
    task("A", { estimate_minutes: 30 }),
    task("B", { priority: "urgent" }),
    task("Overdue first", { bucket: "backlog", priority: "high", due_at: local(2025, 3, 25, 17), estimate_minutes: 15 }),
    task("Running this week", { bucket: "this_week", tracked_seconds: 60, timer_started_at: now - 600, estimate_minutes: 45 }),
    task("Running today", { status: "in_progress", tracked_seconds: 100, timer_started_at: now - 300, estimate_minutes: 20 }),
    task("Done this morning", { status: "done", completed_at: local(2025, 3, 26, 8), tracked_seconds: 7200 }),
    task("Done last night", { status: "done", completed_at: local(2025, 3, 25, 23, 59), tracked_seconds: 500 }),
    task("Low this week", { bucket: "this_week", priority: "low" }),
    task("High this week", { bucket: "this_week", priority: "high" }),
    task("Due today from this week", { bucket: "this_week", due_at: local(2025, 3, 26, 17), remind_at: local(2025, 3, 26, 23, 30) }),
    task("Reminder at noon", { bucket: "next_week", remind_at: local(2025, 3, 26, 12) }),
    task("Reminder after midnight", { bucket: "next_week", remind_at: local(2025, 3, 27, 0, 10) }),
    task("Reminder gone off", { bucket: "backlog", remind_at: local(2025, 3, 26, 9) }),
    task("Done with a reminder", { status: "done", completed_at: 0, remind_at: local(2025, 3, 26, 11) }),
    task("Overdue second", { bucket: "next_week", status: "waiting", due_at: local(2025, 3, 24, 17) }),
  ];
  const model = todayModel(plan, now);

  it.each<[string, Task[], string[]]>([
    ["running, in list order, on Today or not", model.running, ["Running this week", "Running today"]],
    [
      "on today, in list order",
      model.onToday,
      ["A", "B", "Overdue first", "Running today", "Due today from this week", "Overdue second"],
    ],
    ["the open list, without running tasks, by priority", model.open, ["B", "Overdue first", "A", "Due today from this week", "Overdue second"]],
    ["done today, from midnight on", model.doneToday, ["Done this morning"]],
    ["overdue, in list order", model.overdue, ["Overdue first", "Overdue second"]],
    ["later this week, by priority, a running one included", model.laterThisWeek, ["High this week", "Running this week", "Low this week"]],
  ])("%s", (_name, set, expected) => {
    expect(titles(set)).toEqual(expected);
  });

  it("works out the figures, the header and the notices", () => {
    expect(model.nextReminder?.title).toBe("Reminder at noon");
    expect(model.plannedMinutes).toBe(30 + 15 + 20);
    // Running: 60 + 600 and 100 + 300; done today: 7200. Yesterday's done task adds nothing.
    expect(model.trackedSeconds).toBe(8260);
    expect(model.total).toBe(7);
    expect(model.summary).toEqual(["6 tasks left", "about 1h 5m of work", "1 done", "2h 17m tracked"]);
    expect(model.date).toBe("Wednesday, March 26");
    expect(model.greeting).toBe("Good morning");
    expect(model.notices.map((n) => [n.kind, n.text, n.task.title])).toEqual([
      ["overdue", "2 overdue, starting with Overdue first", "Overdue first"],
      ["reminder", "Reminder at noon, Today 12:00 PM", "Reminder at noon"],
    ]);
    expect(model.list).toBe("rows");
  });

  it("leaves the list it was given in its order", () => {
    const copy = [...plan];
    todayModel(plan, now);
    expect(plan).toEqual(copy);
  });
});

describe("todayModel in the day's other states", () => {
  const now = local(2025, 3, 26, 10);
  type Case = [string, Task[], Partial<ReturnType<typeof todayModel>>];
  it.each<Case>([
    ["with no tasks at all", [], { summary: ["Nothing planned yet"], total: 0, list: "clear", notices: [] }],
    [
      "with everything done today",
      [task("Done", { status: "done", completed_at: now - 60, tracked_seconds: 7200, estimate_minutes: 30 })],
      { summary: ["All done", "1 done", "2h tracked"], total: 1, list: "all-done" },
    ],
    [
      "with only a running task left",
      [task("Running", { timer_started_at: now - 30, estimate_minutes: 90 })],
      { summary: ["1 task left", "about 1h 30m of work"], total: 1, list: "rest-done" },
    ],
    [
      "with a running backlog task, not counted as left",
      [task("Running", { bucket: "backlog", timer_started_at: now - 120 })],
      { summary: ["Nothing planned yet", "2m tracked"], total: 0, list: "rest-done" },
    ],
    [
      "with 59 seconds tracked",
      [task("Short", { status: "done", completed_at: now - 60, tracked_seconds: 59 })],
      { summary: ["All done", "1 done"] },
    ],
    [
      "with a task done today that has 2 hours tracked over earlier days",
      [task("Long", { status: "done", completed_at: now - 60, tracked_seconds: 7200 }), task("Open")],
      { summary: ["1 task left", "1 done", "2h tracked"] },
    ],
    [
      "with one overdue backlog task and one due later today",
      [
        task("Yesterday's", { bucket: "backlog", due_at: now - 86400 }),
        task("Tonight's", { bucket: "backlog", due_at: now + 3600 }),
      ],
      { summary: ["2 tasks left"], notices: [expect.objectContaining({ text: "Yesterday's is overdue" })] },
    ],
    [
      "with a done task without a completion time",
      [task("Old", { status: "done", completed_at: null, tracked_seconds: 600 })],
      { summary: ["Nothing planned yet"], total: 0, list: "clear" },
    ],
  ])("%s", (_name, tasks, expected) => {
    expect(todayModel(tasks, now)).toMatchObject(expected);
  });
});

describe("todayModel at the day boundary", () => {
  it.each<[string, number, Partial<Task>, "done" | "reminder" | "open", boolean]>([
    ["a reminder at 23:30 on the long day", local(2025, 10, 26, 9), { remind_at: local(2025, 10, 26, 23, 30) }, "reminder", true],
    ["a reminder at 00:10 tomorrow", local(2025, 10, 26, 9), { remind_at: local(2025, 10, 27, 0, 10) }, "reminder", false],
    ["a reminder at the midnight after the short day", local(2025, 3, 30, 9), { remind_at: local(2025, 3, 31) }, "reminder", false],
    ["a task done at 00:30 on the short day", local(2025, 3, 30, 9), { status: "done", completed_at: local(2025, 3, 30, 0, 30) }, "done", true],
    ["a task done at 23:59 the evening before", local(2025, 3, 30, 9), { status: "done", completed_at: local(2025, 3, 29, 23, 59) }, "done", false],
    ["a backlog task due at 23:30 on the long day", local(2025, 10, 26, 9), { bucket: "backlog", due_at: local(2025, 10, 26, 23, 30) }, "open", true],
  ])("%s", (_name, now, fields, set, included) => {
    const model = todayModel([task("X", { bucket: "next_week", ...fields })], now);
    const members = set === "done" ? model.doneToday : set === "open" ? model.open : model.nextReminder ? [model.nextReminder] : [];
    expect(titles(members)).toEqual(included ? ["X"] : []);
  });
});

describe("greeting", () => {
  it.each<[number, string]>([
    [0, "Good morning"],
    [11, "Good morning"],
    [12, "Good afternoon"],
    [17, "Good afternoon"],
    [18, "Good evening"],
    [23, "Good evening"],
  ])("at %i o'clock is %j", (hour, expected) => {
    expect(greeting(hour)).toBe(expected);
  });
});
