// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Task } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import { addTarget, boardModel, droppedTask, toggleProject, type BoardFilter } from "./boardModel";

const task = (id: number, fields: Partial<Task>): Task => taskRecord(id, { title: `T${id}`, ...fields });

const plan = [
  task(1, { bucket: "today", project: "Home", priority: "low" }),
  task(2, { bucket: "today", project: "Work", priority: "urgent", sort_order: 9 }),
  task(3, { bucket: "this_week", project: "Work", status: "in_progress" }),
  task(4, { bucket: "next_week", status: "waiting" }),
  task(5, { bucket: "backlog", project: "Home", status: "done", completed_at: 500 }),
  task(6, { bucket: "today", project: "Work", status: "done", completed_at: null }),
  task(7, { bucket: "this_week", project: "Work", status: "done", completed_at: 900 }),
  task(8, { bucket: "today", project: "Home", status: "done", completed_at: 500 }),
  task(9, { bucket: "today", project: "Work", priority: "high", sort_order: 1 }),
];

const ids = (tasks: Task[]) => tasks.map((t) => t.id);
const columns = (filter: BoardFilter) =>
  Object.fromEntries(boardModel(plan, filter).columns.map((c) => [c.label, ids(c.cards)]));

describe("boardModel", () => {
  it.each<[string, BoardFilter]>([
    ["with no filter", { bucket: "all", project: "" }],
    ["with a bucket and a project chosen", { bucket: "next_week", project: "Home" }],
  ])("counts the open tasks per bucket, whatever the project filter, %s", (_name, filter) => {
    expect(boardModel(plan, filter).chips.map((c) => [c.value, c.label, c.count])).toEqual([
      ["all", "Everything", 5],
      ["today", "Today", 3],
      ["this_week", "This week", 1],
      ["next_week", "Next week", 1],
      ["backlog", "Backlog", 0],
    ]);
  });

  it.each<[string, BoardFilter, Record<string, number[]>]>([
    [
      "everything: the open columns by priority, Done newest first and undated last",
      { bucket: "all", project: "" },
      { "To do": [2, 9, 1], "In progress": [3], Waiting: [4], Done: [7, 5, 8, 6] },
    ],
    ["one bucket, done tasks included", { bucket: "today", project: "" }, { "To do": [2, 9, 1], "In progress": [], Waiting: [], Done: [8, 6] }],
    ["one project", { bucket: "all", project: "Home" }, { "To do": [1], "In progress": [], Waiting: [], Done: [5, 8] }],
    ["a bucket and a project", { bucket: "this_week", project: "Work" }, { "To do": [], "In progress": [3], Waiting: [], Done: [7] }],
    ["a project no task has", { bucket: "all", project: "Garden" }, { "To do": [], "In progress": [], Waiting: [], Done: [] }],
  ])("shows %s", (_name, filter, expected) => {
    expect(columns(filter)).toEqual(expected);
  });

  it("lays the columns out in status order with their tones", () => {
    expect(boardModel([], { bucket: "all", project: "" }).columns.map((c) => [c.status, c.label, c.tone])).toEqual([
      ["todo", "To do", "neutral"],
      ["in_progress", "In progress", "accent"],
      ["waiting", "Waiting", "warning"],
      ["done", "Done", "success"],
    ]);
  });

  it("leaves the list it was given in its order", () => {
    const copy = [...plan];
    boardModel(plan, { bucket: "all", project: "" });
    expect(plan).toEqual(copy);
  });
});

describe("the Board's filters", () => {
  it.each<[string, string, string]>([
    ["", "Work", "Work"],
    ["Home", "Work", "Work"],
    ["Work", "Work", ""],
  ])("a click on %j's chip with %j chosen gives %j", (current, clicked, expected) => {
    expect(toggleProject(current, clicked)).toBe(expected);
  });

  it.each<[BoardFilter, ReturnType<typeof addTarget>]>([
    [{ bucket: "all", project: "" }, { bucket: "today", project: undefined }],
    [{ bucket: "next_week", project: "Work" }, { bucket: "next_week", project: "Work" }],
    [{ bucket: "backlog", project: "" }, { bucket: "backlog", project: undefined }],
    [{ bucket: "all", project: "Home" }, { bucket: "today", project: "Home" }],
  ])("a task added under %j goes to %j", (filter, expected) => {
    expect(addTarget(filter)).toEqual(expected);
  });
});

describe("droppedTask", () => {
  it.each<[string, string, Task["status"], number | undefined]>([
    ["a card on another column", "1", "waiting", 1],
    ["a done card back to To do", "5", "todo", 5],
    ["a card on its own column", "3", "in_progress", undefined],
    ["an id no task has", "42", "done", undefined],
    ["text dragged in from outside", "Buy milk", "done", undefined],
    ["empty text", "", "done", undefined],
    ["an id with more after it", "1 2", "done", undefined],
  ])("moves %s", (_name, text, status, expected) => {
    expect(droppedTask(plan, text, status)?.id).toBe(expected);
  });
});
