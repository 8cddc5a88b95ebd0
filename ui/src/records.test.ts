// @vitest-environment node
import { describe, expect, it } from "vitest";
import { recordShapes, valueSets, type RecordName } from "./records";
import { fakeCommands } from "../test/fakeCommands";
import { nativeRecords, recordProblems } from "../test/recordCheck";
import { taskRecord } from "../test/taskRecord.mjs";

describe("the records the native side sends", () => {
  it("have the keys, value kinds and value sets the native suite read from a real plan file", () => {
    expect({ values: valueSets, records: recordShapes }).toEqual(nativeRecords());
  });

  const task = taskRecord(1);
  const { due_at: _dropped, ...withoutDue } = task;
  it.each<[string, RecordName, unknown, string[]]>([
    ["a key the native side does not send", "task", { ...task, tags: [] }, ["task: key tags is not the native side's"]],
    ["a key missing", "task", withoutDue, ["task: no key due_at"]],
    ["a value of another kind", "task", { ...task, estimate_minutes: "90" }, ['task.estimate_minutes: "90" is not number|null']],
    ["a value outside its set", "task", { ...task, status: "later" }, ['task.status: "later" is not status']],
    [
      "a nested record missing a key",
      "task",
      { ...task, files: [{ id: 1, path: "/a", name: "a", added_at: 0 }] },
      ["task.files[0]: no key exists"],
    ],
    ["an array element of another kind", "routine", { ...fullRoutine(), days: [1, "Tue"] }, ['routine.days[1]: "Tue" is not number']],
    ["a note that is done", "note", { id: 1, body: "x", created_at: 0, done_at: 5 }, ["note.done_at: 5 is not null"]],
    ["not a record at all", "import_status", null, ["import_status: null is not a import_status"]],
  ])("the check reports %s", (_name, record, value, problems) => {
    expect(recordProblems(record, value)).toEqual(problems);
  });
});

function fullRoutine() {
  return {
    id: 4,
    title: "Stretch",
    project: "",
    priority: "normal" as const,
    estimate_minutes: null,
    days: [1, 2],
    remind_minute: 540,
    active: true,
    last_run_on: null,
  };
}

describe("the test fixtures", () => {
  it("make native tasks", () => {
    expect(recordProblems("task", taskRecord(7))).toEqual([]);
    expect(
      recordProblems(
        "task",
        taskRecord(7, {
          files: [{ id: 1, path: "/a/b.pdf", name: "b.pdf", added_at: 0, exists: false }],
          comments: [{ id: 2, body: "Done?", created_at: 0 }],
        }),
      ),
    ).toEqual([]);
  });

  it("answer the planner commands with native records", async () => {
    const { commands } = fakeCommands();
    const { id: _none, last_run_on: _never, ...input } = fullRoutine();
    const answers: [RecordName, unknown][] = [
      ["task", await commands.create("Call the bank", "this_week", "Home")],
      ["task", await commands.update(3, { status: "done", due_at: null })],
      ["routine", await commands.saveRoutine({ ...input, id: null })],
    ];
    for (const [record, answer] of answers) expect(recordProblems(record, answer)).toEqual([]);
  });
});
