// @vitest-environment node
import { CalendarPlus, NotebookPen, PenLine, Repeat } from "lucide-react";
import { describe, expect, it } from "vitest";
import type { AssistantAction, Task, TaskPatch } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import {
  TASK_GONE,
  UNREADABLE_ANSWER,
  actionPatch,
  applyAction,
  describeAction,
  readAnswer,
  readRemindTime,
  type ActionCommands,
} from "./assistantActions";
import { fakeCommands, type Call } from "../../../test/fakeCommands";

const local = (y: number, m: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, m - 1, d, h, mi, s).getTime() / 1000;
// Wednesday 5 March 2025, 10:00 in Berlin.
const now = local(2025, 3, 5, 10);

// An action as the relay may send it: any key of any kind.
type Loose = { [K in keyof AssistantAction]?: unknown };
const loose = (action: Loose) => action as AssistantAction;

const tasks: Task[] = [
  taskRecord(4, { title: "Send invoice #1042" }),
  taskRecord(9, { title: "Renew domain", status: "done" }),
];

describe("readAnswer", () => {
  it.each<[string, unknown]>([
    ["a reply without actions", { reply: "Nothing to change.", actions: [] }],
    ["actions of any keys, and keys beyond the two", { reply: "Done.", actions: [{}, { type: "add_note" }], model: "x" }],
  ])("takes %s", (_name, value) => {
    expect(readAnswer(value)).toBe(value);
  });

  it.each<[string, unknown]>([
    ["null", null],
    ["a list", [{ type: "add_note" }]],
    ["a text", "I'd move the invoice."],
    ["an object without actions", { reply: "Hello" }],
    ["actions that are text", { reply: "", actions: "create_task" }],
    ["an action that is a number", { reply: "", actions: [{}, 3] }],
    ["an action that is null", { reply: "", actions: [null] }],
    ["an action that is a list", { reply: "", actions: [[]] }],
  ])("refuses %s with a text to show", (_name, value) => {
    expect(() => readAnswer(value)).toThrow(UNREADABLE_ANSWER);
  });
});

describe("readRemindTime", () => {
  it.each<[unknown, number | null]>([
    ["7:05", 425],
    ["9:30", 570],
    ["09:30:00", 570],
    ["23:59", 1439],
    [" 9 : 30 ", 570],
    ["9:", 540],
    [":", 0],
    ["7.05", null],
    ["0x10:00", null],
    ["1e1:00", null],
    ["+9:00", null],
    ["-1:00", null],
    ["9:3x", null],
    ["nine:30", null],
    ["", null],
    [930, null],
    [null, null],
    [undefined, null],
  ])("reads %j as %j", (value, expected) => {
    expect(readRemindTime(value)).toBe(expected);
  });
});

describe("actionPatch", () => {
  const full: Loose = {
    title: "New title",
    notes: "Bring the survey",
    status: "in_progress",
    priority: "high",
    bucket: "this_week",
    project: "Hillside",
    estimate_minutes: 45,
    due_date: "2025-03-06",
    remind_at: "2025-03-06T13:00",
  };
  const fields: TaskPatch = {
    notes: "Bring the survey",
    status: "in_progress",
    priority: "high",
    bucket: "this_week",
    estimate_minutes: 45,
    due_at: local(2025, 3, 6, 17),
    remind_at: local(2025, 3, 6, 13),
  };

  it.each<[string, Loose, TaskPatch]>([
    ["a new task's fields, without its title and project", { ...full, type: "create_task" }, fields],
    ["an update's fields with the new title and project", { ...full, type: "update_task" }, { title: "New title", ...fields, project: "Hillside" }],
    [
      "nothing of empty texts, zeros and nulls",
      { type: "update_task", title: "", notes: "", status: null, priority: null, bucket: "", project: "", estimate_minutes: 0, due_date: "", remind_at: null },
      {},
    ],
    ["no due time for a due date that is no date", { type: "update_task", due_date: "next Friday" }, {}],
    ["no reminder for a time that can't be read", { type: "update_task", remind_at: "tomorrow at 9" }, {}],
    ["a due date across the spring clock change at 17:00 local", { type: "update_task", due_date: "2025-03-30" }, { due_at: local(2025, 3, 30, 17) }],
    ["a reminder with seconds, rounded down", { type: "update_task", remind_at: "2025-03-06T13:00:59.900" }, { remind_at: local(2025, 3, 6, 13, 0, 59) }],
    ["a reminder in UTC", { type: "update_task", remind_at: "2025-03-06T12:00Z" }, { remind_at: Date.UTC(2025, 2, 6, 12) / 1000 }],
    ["a reminder with an offset", { type: "update_task", remind_at: "2025-03-06T12:00+05:00" }, { remind_at: Date.UTC(2025, 2, 6, 7) / 1000 }],
    ["a reminder that is a date alone, at midnight UTC", { type: "update_task", remind_at: "2025-03-06" }, { remind_at: Date.UTC(2025, 2, 6) / 1000 }],
    ["nothing of dates that are not text", { type: "update_task", due_date: 20250306, remind_at: 5 }, {}],
  ])("carries %s", (_name, action, expected) => {
    expect(actionPatch(loose(action))).toEqual(expected);
  });
});

describe("describeAction", () => {
  const details: Loose = {
    status: "in_progress",
    bucket: "this_week",
    priority: "high",
    due_date: "2025-03-06",
    remind_at: "2025-03-08T09:30",
    estimate_minutes: 90,
    project: "Hillside",
  };

  it.each<[string, Loose, { icon: unknown; title: string; details: string[] }]>([
    [
      "a new task with every detail in order",
      { ...details, type: "create_task", title: "Meet Dana" },
      {
        icon: CalendarPlus,
        title: "New task: Meet Dana",
        details: ["In progress", "This week", "High priority", "due Thu, Mar 6", "reminder Sat 9:30 AM", "1h 30m", "Hillside"],
      },
    ],
    [
      "values outside the lists",
      { type: "create_task", title: "Odd", status: "blocked", bucket: "someday", priority: "mega" },
      { icon: CalendarPlus, title: "New task: Odd", details: ["To do", "someday", "Normal priority"] },
    ],
    [
      "no due or reminder detail for texts that are no date",
      { type: "create_task", title: "Vague", due_date: "next Friday", remind_at: "soon", estimate_minutes: 0, project: "" },
      { icon: CalendarPlus, title: "New task: Vague", details: [] },
    ],
    [
      "a reminder tomorrow",
      { type: "create_task", remind_at: "2025-03-06T13:00" },
      { icon: CalendarPlus, title: "New task: ", details: ["reminder Tomorrow 1:00 PM"] },
    ],
    [
      "an update of a listed task, without the new title and project",
      { ...details, type: "update_task", task_id: 4, title: "Renamed" },
      {
        icon: PenLine,
        title: "Change “Send invoice #1042”",
        details: ["In progress", "This week", "High priority", "due Thu, Mar 6", "reminder Sat 9:30 AM", "1h 30m"],
      },
    ],
    ["an update of a done task still listed", { type: "update_task", task_id: 9, status: "todo" }, { icon: PenLine, title: "Change “Renew domain”", details: ["To do"] }],
    ["an update of a task not listed", { type: "update_task", task_id: 77 }, { icon: PenLine, title: "Change “a task”", details: [] }],
    [
      "a routine with its days and time first",
      { type: "add_routine", title: "Weekly report", days: [5, 1], remind_time: "7:05", priority: "low", estimate_minutes: 45, project: "Hillside" },
      { icon: Repeat, title: "New routine: Weekly report", details: ["Mon, Fri", "at 7:05 AM", "Low priority", "45m", "Hillside"] },
    ],
    ["a routine on weekdays with a two-digit hour", { type: "add_routine", title: "Stand-up", days: [1, 2, 3, 4, 5], remind_time: "09:30" }, { icon: Repeat, title: "New routine: Stand-up", details: ["Weekdays", "at 9:30 AM"] }],
    ["a routine without title, days or a readable time", { type: "add_routine", remind_time: "7.05" }, { icon: Repeat, title: "New routine: ", details: [] }],
    ["a routine whose time has seconds", { type: "add_routine", title: "R", days: [0, 6], remind_time: "7:05:00" }, { icon: Repeat, title: "New routine: R", details: ["Weekends"] }],
    ["a note from its notes", { type: "add_note", notes: "Call back Marta", title: "Marta", priority: "high" }, { icon: NotebookPen, title: "Quick note: Call back Marta", details: [] }],
    ["a note from its title", { type: "add_note", title: "Marta" }, { icon: NotebookPen, title: "Quick note: Marta", details: [] }],
    ["a note with neither", { type: "add_note" }, { icon: NotebookPen, title: "Quick note: ", details: [] }],
    ["a type the page doesn't know, as a new task", { type: "archive_task", title: "Old", bucket: "backlog" }, { icon: CalendarPlus, title: "New task: Old", details: ["Backlog"] }],
  ])("shows %s", (_name, action, expected) => {
    expect(describeAction(loose(action), tasks, now)).toEqual(expected);
  });
});

describe("applyAction", () => {
  it.each<[string, Loose, Call[]]>([
    [
      "a new task with title, bucket and project in one call",
      { type: "create_task", title: "Meet Dana", bucket: "this_week", project: "Hillside" },
      [["create", "Meet Dana", "this_week", "Hillside"]],
    ],
    [
      "a new task with a due date and the rest in a second call",
      { type: "create_task", title: "Meet Dana", bucket: "this_week", project: "Hillside", due_date: "2025-03-06", priority: "high", estimate_minutes: 60 },
      [
        ["create", "Meet Dana", "this_week", "Hillside"],
        ["update", 100, { priority: "high", estimate_minutes: 60, due_at: local(2025, 3, 6, 17) }],
      ],
    ],
    ["a new task without title, bucket or project", { type: "create_task" }, [["create", "New task", undefined, undefined]]],
    ["a new task whose title is empty, sent as it is", { type: "create_task", title: "", bucket: "", project: "" }, [["create", "", "", ""]]],
    [
      "an update of a listed task",
      { type: "update_task", task_id: 4, title: "Invoice #1042", bucket: "today", priority: "urgent" },
      [["update", 4, { title: "Invoice #1042", priority: "urgent", bucket: "today" }]],
    ],
    ["an update with nothing to change, sent anyway", { type: "update_task", task_id: 4, due_date: "next Friday" }, [["update", 4, {}]]],
    ["an update of a done task still listed", { type: "update_task", task_id: 9, status: "todo" }, [["update", 9, { status: "todo" }]]],
    [
      "a routine with its defaults",
      { type: "add_routine" },
      [["saveRoutine", { id: null, title: "Routine", project: "", priority: "normal", estimate_minutes: null, days: [1, 2, 3, 4, 5], remind_minute: null, active: true }]],
    ],
    [
      "a routine as proposed",
      { type: "add_routine", title: "Weekly report", project: "Hillside", priority: "high", estimate_minutes: 45, days: [5], remind_time: "7:05" },
      [["saveRoutine", { id: null, title: "Weekly report", project: "Hillside", priority: "high", estimate_minutes: 45, days: [5], remind_minute: 425, active: true }]],
    ],
    ["a routine with an empty day list, on weekdays", { type: "add_routine", title: "R", days: [], remind_time: "7.05" }, [["saveRoutine", expect.objectContaining({ days: [1, 2, 3, 4, 5], remind_minute: null })]]],
    ["a note from its notes", { type: "add_note", notes: "Call Marta", title: "Marta" }, [["addNote", "Call Marta"]]],
    ["a note from its title", { type: "add_note", title: "Marta" }, [["addNote", "Marta"]]],
    ["a note with neither, left to the native side to refuse", { type: "add_note" }, [["addNote", ""]]],
    ["a type the page doesn't know: nothing", { type: "archive_task", title: "Old" }, []],
    ["an action without a type: nothing", {}, []],
  ])("makes %s", async (_name, action, expected) => {
    const { commands, calls } = fakeCommands();
    await applyAction(loose(action), tasks, commands);
    expect(calls).toEqual(expected);
  });

  it("settles with the last command's result", async () => {
    const { commands } = fakeCommands();
    await expect(applyAction({ type: "create_task", title: "A" }, tasks, commands)).resolves.toMatchObject({ id: 100, title: "A" });
    await expect(applyAction({ type: "create_task", title: "B", status: "waiting" }, tasks, commands)).resolves.toMatchObject({ id: 101, status: "waiting" });
    await expect(applyAction({ type: "other" }, tasks, commands)).resolves.toBeUndefined();
  });

  it.each<[string, Loose]>([
    ["a task that left the list after it was read", { type: "update_task", task_id: 5, title: "Gone" }],
    ["a task id of 0", { type: "update_task", task_id: 0 }],
    ["no task id", { type: "update_task", status: "done" }],
  ])("refuses an update of %s without a call", async (_name, action) => {
    const { commands, calls } = fakeCommands();
    await expect(applyAction(loose(action), tasks, commands)).rejects.toThrow(TASK_GONE);
    expect(calls).toEqual([]);
  });

  it.each<[string, Loose, keyof ActionCommands, string, number]>([
    ["a refused creation", { type: "create_task", title: "", due_date: "2025-03-06" }, "create", "Give the task a name.", 1],
    ["a refused follow-up update", { type: "create_task", title: "A", status: "blocked" }, "update", 'Unknown status "blocked".', 2],
    ["a refused note", { type: "add_note" }, "addNote", "Write something first.", 1],
  ])("rejects with the native text of %s", async (_name, action, refused, text, callCount) => {
    const { commands, calls } = fakeCommands((name) => (name === refused ? text : undefined));
    await expect(applyAction(loose(action), tasks, commands)).rejects.toBe(text);
    expect(calls).toHaveLength(callCount);
  });
});
