// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { DemoPlan, createDemoState } from "./demo";
import type { QuickNote, Report, Routine, Task } from "./types";
import { trackedSeconds } from "./tasks/vocabulary";
import type { RecordName } from "./records";
import { recordProblems } from "../test/recordCheck";

// Wednesday 2026-03-04 10:00 UTC (the unit tests run in UTC).
const T0 = Date.UTC(2026, 2, 4, 10, 0, 0) / 1000;
const DAY = 86400;

function demo(options: { empty?: boolean; at?: number } = {}) {
  const clock = { now: options.at ?? T0 };
  const plan = new DemoPlan(createDemoState(T0, options.empty ?? false), T0, () => clock.now);
  const run = <T>(command: string, args: Record<string, unknown> = {}) => plan.run(command, args) as T;
  return { plan, clock, run };
}

const byTitle = (tasks: Task[], start: string) => tasks.find((t) => t.title.startsWith(start))!;

describe("the sample plan", () => {
  it("holds a running timer, an overdue urgent task, a reminder ahead, a waiting task and two recent done tasks", () => {
    const { run } = demo();
    const tasks = run<Task[]>("plan_list_tasks");
    expect(tasks.map((t) => t.id)).toEqual([...Array(12).keys()].map((i) => 100 + i));
    const running = tasks.filter((t) => t.timer_started_at != null);
    expect(running).toHaveLength(1);
    expect(trackedSeconds(running[0], T0)).toBe(3120);
    expect(tasks.filter((t) => t.priority === "urgent" && t.due_at! < T0)).toHaveLength(1);
    expect(tasks.find((t) => t.remind_at != null)!.remind_at).toBe(T0 + 7200);
    expect(tasks.filter((t) => t.status === "waiting")).toHaveLength(1);
    const done = tasks.filter((t) => t.status === "done");
    expect(done.map((t) => T0 - t.completed_at!)).toEqual([7200, 18000]);
  });

  it("lists done tasks only for 14 days after they were done", () => {
    const { run, clock } = demo();
    clock.now = T0 + 14 * DAY - 2 * 3600; // the first done task is exactly 14 days old
    expect(run<Task[]>("plan_list_tasks").filter((t) => t.status === "done").map((t) => t.id)).toEqual([110]);
    clock.now = T0 + 15 * DAY;
    expect(run<Task[]>("plan_list_tasks").some((t) => t.status === "done")).toBe(false);
  });

  it("starts empty in the empty variant, and the first task created takes id 100", () => {
    const { run } = demo({ empty: true });
    for (const command of ["plan_list_tasks", "plan_list_notes", "plan_list_routines", "plan_activity"]) {
      expect(run<unknown[]>(command)).toEqual([]);
    }
    const task = run<Task>("plan_create_task", { title: "First" });
    expect([task.id, task.sort_order]).toEqual([100, 1]);
  });
});

describe("tasks", () => {
  it("creates with a trimmed title, the defaults and an Added sentence", () => {
    const { run } = demo({ at: T0 + 60 });
    const task = run<Task>("plan_create_task", { title: "  Call the bank " });
    expect(task).toMatchObject({ id: 112, title: "Call the bank", bucket: "today", project: "", status: "todo" });
    expect(task).toMatchObject({ sort_order: 112, created_at: T0 + 60 });
    expect(run<{ summary: string; task_id: number }[]>("plan_activity")[0]).toMatchObject({
      summary: "Added “Call the bank”",
      task_id: 112,
    });
  });

  it.each<[string, string, Record<string, unknown>, string]>([
    ["a blank title", "plan_create_task", { title: " \n" }, "Give the task a name."],
    ["a patch with a blank title", "plan_update_task", { id: 100, patch: { title: " " } }, "Give the task a name."],
    ["a missing task", "plan_update_task", { id: 5, patch: {} }, "That task no longer exists."],
    ["a timer of a missing task", "plan_toggle_timer", { id: 5 }, "That task no longer exists."],
    ["a blank update", "plan_add_comment", { id: 100, body: "  " }, "Write something first."],
    ["a blank note", "plan_add_note", { body: "" }, "Write something first."],
    ["a missing note", "plan_note_to_task", { id: 77 }, "That note no longer exists."],
    ["a routine without a name", "plan_save_routine", { routine: { title: " ", days: [1] } }, "Give the routine a name."],
    ["a routine without days", "plan_save_routine", { routine: { title: "Gym", days: [] } }, "Pick at least one day."],
  ])("refuses %s", (_name, command, args, sentence) => {
    const { run } = demo();
    expect(() => run(command, args)).toThrow(sentence);
  });

  it("adds the running time when the running task is moved to done, and logs the move", () => {
    const { run } = demo({ at: T0 + 60 });
    const task = run<Task>("plan_update_task", { id: 100, patch: { status: "done" } });
    expect(task).toMatchObject({ tracked_seconds: 2280 + 840 + 60, timer_started_at: null, completed_at: T0 + 60 });
    expect(run<{ summary: string }[]>("plan_activity")[0].summary).toBe(
      "Moved “Review drainage estimate for Hillside” to Done",
    );
  });

  it("stops a timer started by hand when its task is done, and leaves it running for other moves", () => {
    const { run, clock } = demo();
    run("plan_toggle_timer", { id: 104 }); // waiting task, timer started at T0
    clock.now = T0 + 90;
    expect(run<Task>("plan_update_task", { id: 104, patch: { status: "todo" } }).timer_started_at).toBe(T0);
    const done = run<Task>("plan_update_task", { id: 104, patch: { status: "done" } });
    expect(done).toMatchObject({ timer_started_at: null, tracked_seconds: 90, completed_at: T0 + 90 });
  });

  it("starts the timer when a task enters in progress and keeps a timer that already runs", () => {
    const { run, clock } = demo();
    expect(run<Task>("plan_update_task", { id: 103, patch: { status: "in_progress" } }).timer_started_at).toBe(T0);
    run("plan_toggle_timer", { id: 104 }); // waiting task, timer started at T0
    clock.now = T0 + 100;
    const moved = run<Task>("plan_update_task", { id: 104, patch: { status: "in_progress" } });
    expect(moved.timer_started_at).toBe(T0);
  });

  it("copies the other patch keys unchanged, null included, and leaves an equal status alone", () => {
    const { run } = demo();
    const before = run<{ id: number }[]>("plan_activity").length;
    const task = run<Task>("plan_update_task", {
      id: 100,
      patch: { title: " Spaced ", due_at: null, status: "in_progress", estimate_minutes: 30 },
    });
    expect(task).toMatchObject({ title: " Spaced ", due_at: null, estimate_minutes: 30, timer_started_at: T0 - 840 });
    expect(run<unknown[]>("plan_activity")).toHaveLength(before);
  });

  it("toggles a timer by adding the elapsed time", () => {
    const { run, clock } = demo();
    clock.now = T0 + 100;
    expect(run<Task>("plan_toggle_timer", { id: 100 })).toMatchObject({ tracked_seconds: 2280 + 940, timer_started_at: null });
    expect(run<Task>("plan_toggle_timer", { id: 100 }).timer_started_at).toBe(T0 + 100);
  });

  it("attaches a path once, named after its last part, and detaches by file id", () => {
    const { run } = demo();
    let task = run<Task>("plan_attach_file", { id: 103, path: "/home/me/lease.pdf" });
    task = run<Task>("plan_attach_file", { id: 103, path: "/home/me/lease.pdf" });
    task = run<Task>("plan_attach_file", { id: 103, path: "notes.txt" });
    expect(task.files.map((f) => [f.name, f.exists])).toEqual([
      ["lease.pdf", true],
      ["notes.txt", true],
    ]);
    task = run<Task>("plan_detach_file", { id: 103, fileId: task.files[0].id });
    expect(task.files.map((f) => f.path)).toEqual(["notes.txt"]);
  });

  it("deletes a task and logs it without a task id", () => {
    const { run } = demo();
    expect(run("plan_delete_task", { id: 108 })).toBeNull();
    expect(run<Task[]>("plan_list_tasks").some((t) => t.id === 108)).toBe(false);
    expect(run<{ summary: string; task_id: null }[]>("plan_activity")[0]).toEqual(
      expect.objectContaining({ summary: "Deleted “Archive 2023 project folders”", task_id: null }),
    );
  });
});

describe("notes", () => {
  it("adds first, finishes, and lists only the open ones", () => {
    const { run } = demo();
    let open = run<QuickNote[]>("plan_add_note", { body: "  Buy stamps " });
    expect(open.map((n) => n.body)).toEqual([
      "Buy stamps",
      "Ask Dana whether the culvert sizes changed after the survey.",
      "Idea: monthly summary email for clients",
    ]);
    open = run<QuickNote[]>("plan_finish_note", { id: 2 });
    expect(open.map((n) => n.id)).toEqual([open[0].id, 1]);
  });

  it.each([
    ["a one-line note", "Idea: monthly summary email for clients", "Idea: monthly summary email for clients", ""],
    ["a note of several lines", "Call Dana\nabout the culverts", "Call Dana", "Call Dana\nabout the culverts"],
    ["a long first line", "x".repeat(150), "x".repeat(140), "x".repeat(150)],
  ])("turns %s into a task", (_name, body, title, notes) => {
    const { run } = demo();
    const id = run<QuickNote[]>("plan_add_note", { body })[0].id;
    const task = run<Task>("plan_note_to_task", { id });
    expect([task.title, task.notes, task.bucket]).toEqual([title, notes, "today"]);
    expect(run<QuickNote[]>("plan_list_notes").some((n) => n.id === id)).toBe(false);
  });
});

describe("routines", () => {
  const routine = (fields: Partial<Routine>): Partial<Routine> => ({ title: "Stretch", days: [3], ...fields });

  it("makes today's task at once for a new active routine due today, never for an edit", () => {
    const { run } = demo(); // a Wednesday (3)
    const saved = run<Routine>("plan_save_routine", {
      routine: routine({ days: [3, 1, 3], project: "Health", priority: "high", estimate_minutes: 10 }),
    });
    expect(saved).toMatchObject({ id: 112, days: [1, 3], active: true });
    const made = run<Task[]>("plan_list_tasks").find((t) => t.routine_id === 112)!;
    expect(made).toMatchObject({ title: "Stretch", bucket: "today", project: "Health", priority: "high", estimate_minutes: 10 });

    const count = run<Task[]>("plan_list_tasks").length;
    run("plan_save_routine", { routine: { ...saved, title: "Stretch well" } });
    expect(run<Task[]>("plan_list_tasks")).toHaveLength(count);
    expect(run<Routine[]>("plan_list_routines").map((r) => r.title)).toEqual([
      "Back up the project drive",
      "Check site emails",
      "Stretch well",
      "Weekly report to the client",
    ]);
  });

  it.each([
    ["not due today", routine({ days: [4] })],
    ["paused", routine({ active: false })],
  ])("makes no task for a new routine %s", (_name, input) => {
    const { run } = demo();
    const count = run<Task[]>("plan_list_tasks").length;
    run("plan_save_routine", { routine: input });
    expect(run<Task[]>("plan_list_tasks")).toHaveLength(count);
  });
});

describe("reports", () => {
  it("makes up no spans for a week that lies wholly in the future", () => {
    const { run } = demo();
    const report = run<Report>("plan_report", { from: T0 + 7 * DAY, to: T0 + 14 * DAY });
    expect(report.spans).toEqual([]);
  });

  it("holds the running timer's span in a period that holds it", () => {
    const { run } = demo({ at: T0 + 60 });
    const report = run<Report>("plan_report", { from: T0 - 3600, to: T0 + 3600 });
    expect(report.spans).toContainEqual(
      expect.objectContaining({ task_id: 100, start: T0 - 840, end: T0 + 60 }),
    );
  });

  it("skips weekends and ends every made-up span before now", () => {
    const { run } = demo();
    const monday = Date.UTC(2026, 1, 23) / 1000; // Mon 23 Feb to Mon 2 Mar
    const report = run<Report>("plan_report", { from: monday, to: monday + 7 * DAY });
    const days = new Set(report.spans.map((s) => new Date(s.start * 1000).getUTCDay()));
    expect([...days].sort()).toEqual([1, 2, 3, 4, 5]);
    // Monday the 23rd: 1 + 23 mod 3 = 3 spans at 9, 11 and 13 o'clock.
    expect(report.spans.filter((s) => s.start < monday + DAY).map((s) => (s.start - monday) / 3600)).toEqual([9, 11, 13]);
    expect(report.spans.every((s) => s.end < T0 && s.end > s.start)).toBe(true);
  });

  it("counts done, added and overdue within the period", () => {
    const { run } = demo();
    const report = run<Report>("plan_report", { from: T0 - DAY, to: T0 + DAY });
    expect(report.done.map((t) => t.id)).toEqual([111, 110]);
    expect(report.added).toBe(0);
    expect(report.overdue.map((t) => t.id)).toEqual([102]);
  });
});

describe("the assistant", () => {
  it.each([
    ["a Wednesday", Date.UTC(2026, 2, 4, 10) / 1000, "2026-03-05"],
    ["a Thursday", Date.UTC(2026, 2, 5, 10) / 1000, "2026-03-12"],
    ["a Friday", Date.UTC(2026, 2, 6, 10) / 1000, "2026-03-12"],
  ])("proposes next Thursday's meeting on %s", (_name, now, thursday) => {
    const { run } = demo({ at: now });
    const answer = run<{ actions: Record<string, unknown>[] }>("ai_plan_assistant");
    expect(answer.actions.map((a) => a.type)).toEqual(["create_task", "update_task", "add_routine"]);
    expect(answer.actions[0]).toMatchObject({ due_date: thursday, remind_at: `${thursday}T13:00` });
    expect(answer.actions[1]).toMatchObject({ task_id: 102, priority: "urgent", bucket: "today" });
    expect(Object.keys(answer.actions[2])).toHaveLength(14);
  });

  it("proposes nothing about the invoice when there is none", () => {
    const { run } = demo({ empty: true });
    const answer = run<{ actions: { type: string }[] }>("ai_plan_assistant");
    expect(answer.actions.map((a) => a.type)).toEqual(["create_task", "add_routine"]);
  });
});

describe("other answers", () => {
  it("gives the fixed legacy answers, the activity window and null for anything else", () => {
    const { run } = demo();
    expect(run("quillmark_status")).toEqual({
      path: "/Users/demo/Documents/Velmor Workspace/metadata/workspace-db.json",
      imported_at: T0 - 3600,
    });
    expect(run("quillmark_import")).toEqual({ tasks: 0, events: 0, notes: 0, routines: 0, files: 0, skipped: 28 });
    for (let i = 0; i < 60; i++) run("plan_add_note", { body: `n${i}` });
    for (let i = 0; i < 60; i++) run("plan_create_task", { title: `t${i}` });
    expect(run<unknown[]>("plan_activity")).toHaveLength(50);
    expect(run<unknown[]>("plan_activity", { limit: 55 })).toHaveLength(55);
    expect(run("save_text_file", { path: "/x", contents: "y" })).toBeNull();
    expect(run("something_else")).toBeNull();
  });
});

describe("mockCommand", () => {
  afterEach(() => vi.useRealTimers());

  it("answers after its delay with copies that later changes do not reach", async () => {
    vi.useFakeTimers();
    vi.resetModules();
    const { mockCommand } = await import("./demo");
    let settled = false;
    const first = mockCommand("plan_list_tasks").then((v) => ((settled = true), v as Task[]));
    await vi.advanceTimersByTimeAsync(39);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const before = await first;
    const renamed = mockCommand("plan_update_task", { id: 103, patch: { title: "Renamed" } });
    await vi.advanceTimersByTimeAsync(40);
    await renamed;
    expect(byTitle(before, "Call the landlord").id).toBe(103);
  });
});

describe("the answers' records", () => {
  it("have exactly the native records' keys and value kinds", () => {
    const { run, clock } = demo();
    clock.now = T0 + 60;
    const task = run<Task>("plan_create_task", { title: "Call the bank", project: "Home" });
    run("plan_add_comment", { id: task.id, body: "Ring before noon" });
    run("plan_toggle_timer", { id: task.id });
    const note = run<QuickNote[]>("plan_add_note", { body: "Agenda" })[0];
    const answers: [RecordName, string, Record<string, unknown>?][] = [
      ["task", "plan_list_tasks"],
      ["task", "plan_update_task", { id: task.id, patch: { status: "waiting", estimate_minutes: 30 } }],
      ["task", "plan_attach_file", { id: task.id, path: "/home/ann/notes.txt" }],
      ["task", "plan_note_to_task", { id: note.id }],
      ["note", "plan_list_notes"],
      ["note", "plan_add_note", { body: "Another" }],
      ["routine", "plan_list_routines"],
      ["routine", "plan_save_routine", { routine: { id: null, title: "Stretch", days: [1, 2], active: true } }],
      ["activity_entry", "plan_activity"],
      ["report", "plan_report", { from: T0 - 7 * DAY, to: T0 + DAY }],
      ["import_status", "quillmark_status"],
      ["import_summary", "quillmark_import"],
    ];
    for (const [record, command, args] of answers) {
      const answer = run<unknown>(command, args);
      const samples = Array.isArray(answer) ? answer : [answer];
      expect(samples.length, command).toBeGreaterThan(0);
      expect(samples.flatMap((sample) => recordProblems(record, sample, command)), command).toEqual([]);
    }
  });
});
