// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AssistantAction, Task } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import { fakeCommands } from "../../../test/fakeCommands";
import { makeChanges, makeLabel, outcomeToasts, type ChangesOutcome } from "./makeChanges";

const tasks: Task[] = [taskRecord(4, { title: "Send invoice #1042" })];

const meet: AssistantAction = { type: "create_task", title: "Meet Dana", due_date: "2025-03-06" };
const gone: AssistantAction = { type: "update_task", task_id: 5, priority: "urgent" };
const invoice: AssistantAction = { type: "update_task", task_id: 4, bucket: "today" };
const note: AssistantAction = { type: "add_note" };
const routine: AssistantAction = { type: "add_routine", title: "Weekly report", days: [5] };

describe("makeChanges", () => {
  it("makes the ticked changes one after another, each settling before the next begins", async () => {
    const { commands, calls, events } = fakeCommands();
    const outcome = await makeChanges([meet, invoice, routine], [true, true, true], tasks, commands);
    expect(outcome).toEqual({ made: 3, failures: [] });
    expect(calls.map(([name]) => name)).toEqual(["create", "update", "update", "saveRoutine"]);
    expect(events).toEqual([
      "create began",
      "create settled",
      "update began",
      "update settled",
      "update began",
      "update settled",
      "saveRoutine began",
      "saveRoutine settled",
    ]);
  });

  it.each<[string, AssistantAction[], boolean[], (name: string, args: unknown[]) => string | undefined, ChangesOutcome, string[]]>([
    [
      "a failure in the middle adds its line and the walk goes on",
      [meet, gone, routine],
      [true, true, true],
      () => undefined,
      { made: 2, failures: ["Change “a task”: That task isn't on your list any more."] },
      ["create", "update", "saveRoutine"],
    ],
    [
      "unticked changes are passed over",
      [meet, invoice, routine],
      [false, true, false],
      () => undefined,
      { made: 1, failures: [] },
      ["update"],
    ],
    [
      "native refusals arrive as their own sentences, under each proposal's title",
      [note, invoice, meet],
      [true, true, true],
      (name) => (name === "addNote" ? "Write something first." : name === "create" ? "database is locked" : undefined),
      { made: 1, failures: ["Quick note: : Write something first.", "New task: Meet Dana: database is locked"] },
      ["addNote", "update", "create"],
    ],
    [
      "a created task whose follow-up update fails counts as a failure",
      [meet],
      [true],
      (name) => (name === "update" ? "That task no longer exists." : undefined),
      { made: 0, failures: ["New task: Meet Dana: That task no longer exists."] },
      ["create", "update"],
    ],
    [
      "a type the page doesn't know counts among the changes made",
      [{ type: "archive_task" }, invoice],
      [true, true],
      () => undefined,
      { made: 2, failures: [] },
      ["update"],
    ],
  ])("%s", async (_name, actions, ticks, fail, expected, called) => {
    const { commands, calls } = fakeCommands(fail);
    expect(await makeChanges(actions, ticks, tasks, commands)).toEqual(expected);
    expect(calls.map(([name]) => name)).toEqual(called);
  });
});

describe("outcomeToasts", () => {
  it.each<[string, ChangesOutcome, unknown[]]>([
    ["nothing for nothing", { made: 0, failures: [] }, []],
    ["one change", { made: 1, failures: [] }, [{ title: "1 change made", tone: "success" }]],
    ["several changes", { made: 3, failures: [] }, [{ title: "3 changes made", tone: "success" }]],
    [
      "both counts, the failures a line each",
      { made: 2, failures: ["Change “a task”: That task isn't on your list any more.", "Quick note: : Write something first."] },
      [
        { title: "2 changes made", tone: "success" },
        {
          title: "Some changes weren't made",
          description: "Change “a task”: That task isn't on your list any more.\nQuick note: : Write something first.",
          tone: "danger",
        },
      ],
    ],
    ["failures alone", { made: 0, failures: ["x: y"] }, [{ title: "Some changes weren't made", description: "x: y", tone: "danger" }]],
  ])("reports %s", (_name, outcome, expected) => {
    expect(outcomeToasts(outcome)).toEqual(expected);
  });
});

describe("makeLabel", () => {
  it.each<[boolean[], string]>([
    [[true, true, true], "Make these changes"],
    [[true], "Make these changes"],
    [[true, false, true], "Make 2 changes"],
    [[false, true, false], "Make 1 change"],
    [[false, false], "Make 0 changes"],
  ])("labels %j %j", (ticks, expected) => {
    expect(makeLabel(ticks)).toBe(expected);
  });
});
