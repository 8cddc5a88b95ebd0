// The one list of changes the plan has not taken, over every command that writes: each named in
// the page's words once it failed on the lock, sent again by the close once, and gone once the
// plan took it or a later write of the same thing stands for it.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../../test/fakeHost";
import { taskRecord } from "../../test/taskRecord.mjs";
import type { Task } from "../types";

type Commands = typeof import("../commands");
type Changes = typeof import("./unstoredChanges");

// The page's modules are loaded first with the file's own imports (see ../app/Shell.test.tsx): each
// case's fresh ones are then evaluated from what is loaded already, not cold beside the other files.
await import("./unstoredChanges");

const LOCKED = "database is locked";

let host: FakeHost;
let c: Commands;
let words: Changes;
/** How the plan answers every write now. */
let reply: { ok: unknown } | { error: string };

const bank = taskRecord(1, {
  title: "Call the bank",
  timer_started_at: 100,
  files: [{ id: 8, path: "/home/ada/q3.xlsx", name: "q3.xlsx", added_at: 0, exists: true }],
}) as Task;
const venue = taskRecord(2, { title: "Book the venue" }) as Task;
let tasks: Task[];

beforeEach(async () => {
  vi.resetModules();
  host = installFakeHost();
  reply = { error: LOCKED };
  for (const cmd of WRITES) host.answer(cmd, () => reply);
  c = await import("../commands");
  words = await import("./unstoredChanges");
  tasks = [bank, venue];
});
afterEach(() => removeFakeHost());

const WRITES = [
  "plan_create_task",
  "plan_update_task",
  "plan_toggle_timer",
  "plan_delete_task",
  "plan_attach_file",
  "plan_detach_file",
  "plan_add_comment",
  "plan_add_note",
  "plan_finish_note",
  "plan_note_to_task",
  "quillmark_import",
  "plan_save_routine",
  "plan_delete_routine",
];

/** Lets every answer on its way settle. */
const settled = () => c.writesSettled();
const named = () => words.unstoredChanges(tasks).map(({ where, text, change }) => [where, text, change].filter((part) => part !== undefined).join(" | "));

describe("every command that writes, failed on the lock", () => {
  const stamp = Date.UTC(2031, 0, 6, 16) / 1000;
  it.each<[string, (c: Commands) => Promise<unknown>, string]>([
    ["an add", (c) => c.planCommands.create("Buy stamps", "today"), "New task | Buy stamps"],
    ["a title", (c) => c.planCommands.update(1, { title: "" }), "Title · Call the bank | "],
    ["notes", (c) => c.planCommands.update(1, { notes: "Ask for Ada" }), "Notes · Call the bank | Ask for Ada"],
    ["a project", (c) => c.planCommands.update(1, { project: "Home" }), "Project · Call the bank | Home"],
    ["a status", (c) => c.planCommands.update(1, { status: "done" }), "Status · Call the bank | Done"],
    ["a priority", (c) => c.planCommands.update(2, { priority: "urgent" }), "Priority · Book the venue | Urgent"],
    ["a move to another bucket", (c) => c.planCommands.update(2, { bucket: "this_week" }), "When · Book the venue | This week"],
    ["an estimate", (c) => c.planCommands.update(2, { estimate_minutes: 90 }), "Estimate · Book the venue | 1h 30m"],
    ["an estimate cleared", (c) => c.planCommands.update(2, { estimate_minutes: null }), "Estimate · Book the venue | No estimate"],
    ["a due day", (c) => c.planCommands.update(2, { due_at: stamp }), "Due · Book the venue | Jan 6, 2031"],
    ["a reminder", (c) => c.planCommands.update(2, { remind_at: stamp }), "Remind me · Book the venue | Jan 6, 2031, 5:00 PM"],
    ["a reminder cleared", (c) => c.planCommands.update(2, { remind_at: null }), "Remind me · Book the venue | No reminder"],
    ["a running timer paused", (c) => c.planCommands.toggleTimer(1, { owner: "Call the bank", running: true }), "Timer · Call the bank | Paused"],
    ["a timer started", (c) => c.planCommands.toggleTimer(2, { owner: "Book the venue", running: false }), "Timer · Book the venue | Started"],
    ["a delete", (c) => c.planCommands.remove(2, { owner: "Book the venue" }), "Task · Book the venue | Deleted"],
    ["a file attached", (c) => c.planCommands.attachFile(2, "/home/ada/site plan.pdf"), "Files · Book the venue | Attached site plan.pdf"],
    ["a file removed", (c) => c.planCommands.detachFile(1, 8), "Files · Call the bank | Removed q3.xlsx"],
    ["an update", (c) => c.planCommands.comment(1, "Sent the form"), "Update on “Call the bank” | Sent the form"],
    ["a quick note", (c) => c.planCommands.addNote("Buy stamps"), "Quick note | Buy stamps"],
    ["a quick note cleared", (c) => c.planCommands.finishNote(4, { owner: "Buy stamps" }), "Quick note | Buy stamps | Cleared"],
    ["a quick note made a task", (c) => c.planCommands.noteToTask(4, { owner: "Buy stamps" }), "Quick note | Buy stamps | Made a task"],
    [
      "a routine switched off",
      (c) => c.planCommands.saveRoutine({ id: 3, title: "Stretch", project: "", priority: "normal", estimate_minutes: null, days: [1], remind_minute: null, active: false }),
      "Routine | Stretch | Paused",
    ],
    [
      "a routine added",
      (c) => c.planCommands.saveRoutine({ title: "Stretch", project: "", priority: "normal", estimate_minutes: null, days: [1], remind_minute: null, active: true }),
      "New routine | Stretch",
    ],
    ["a routine deleted", (c) => c.planCommands.deleteRoutine(3, { owner: "Stretch" }), "Routine | Stretch | Deleted"],
    ["the older plan brought over", (c) => c.planCommands.quillmarkImport(), "Older Quillmark | Its plan brought over"],
  ])("%s is named, and sent again once: stored, it leaves the list", async (_name, call, said) => {
    await call(c).catch(() => undefined);
    await settled();
    expect(named()).toEqual([said]);
    const [first] = host.posted;

    reply = { ok: first.cmd === "plan_update_task" ? bank : null };
    await c.sendUnstoredAgain(() => true, () => undefined);
    expect(host.posted.map(({ cmd, args }) => ({ cmd, args }))).toEqual([first, first].map(({ cmd, args }) => ({ cmd, args })));
    expect(named()).toEqual([]);
  });
});

describe("what leaves the list", () => {
  it("names a write while it is on its way, and lets it go once stored", async () => {
    reply = { ok: bank };
    const call = c.planCommands.update(1, { status: "waiting" });
    expect(named()).toEqual(["Status · Call the bank | Waiting"]);
    await call;
    expect(named()).toEqual([]);
  });

  it("keeps nothing the plan refused: it answered, and would refuse it again", async () => {
    reply = { error: "That task no longer exists." };
    await c.planCommands.update(1, { status: "done" }).catch(() => undefined);
    expect(named()).toEqual([]);
  });

  it("a later write of the same thing stands for the earlier one, a delete for every change of its task; another field stays", async () => {
    await c.planCommands.update(1, { status: "done" }).catch(() => undefined);
    await c.planCommands.update(1, { status: "waiting" }).catch(() => undefined);
    await c.planCommands.update(2, { status: "done" }).catch(() => undefined);
    await c.planCommands.update(2, { priority: "high" }).catch(() => undefined);
    expect(named()).toEqual(["Status · Call the bank | Waiting", "Status · Book the venue | Done", "Priority · Book the venue | High"]);
    await c.planCommands.remove(2, { owner: "Book the venue" }).catch(() => undefined);
    expect(named()).toEqual(["Status · Call the bank | Waiting", "Task · Book the venue | Deleted"]);
  });

  it("a write a draft sends is the draft's to name; it still stands for the earlier writes of what it changes", async () => {
    await c.planCommands.update(1, { title: "Ring the bank" }).catch(() => undefined);
    await c.fromDraft(() => c.planCommands.update(1, { title: "Call the bank at 9" })).catch(() => undefined);
    await c.fromDraft(() => c.planCommands.create("Buy stamps")).catch(() => undefined);
    expect(named()).toEqual([]);
    expect(c.unstoredWrites()).toEqual([]);
  });

  it("a call the native side dropped unrun is not a refusal: it stays named", async () => {
    reply = { error: "Command plan_update_task ended without an answer" };
    await c.planCommands.update(1, { status: "done" }).catch(() => undefined);
    expect(named()).toEqual(["Status · Call the bank | Done"]);
  });
});

describe("sent again by the close", () => {
  it("in the order the user made them, each answer heard", async () => {
    await c.planCommands.update(2, { bucket: "backlog" }).catch(() => undefined);
    await c.planCommands.create("Buy stamps").catch(() => undefined);
    await c.planCommands.update(1, { priority: "low" }).catch(() => undefined);
    const from = host.posted.length;
    reply = { ok: venue };
    const heard: unknown[] = [];
    await c.sendUnstoredAgain(() => true, (answer) => heard.push(answer));
    expect(host.posted.slice(from).map((p) => p.cmd)).toEqual(["plan_update_task", "plan_create_task", "plan_update_task"]);
    expect(heard).toEqual([venue, venue, venue]);
  });

  it("a timer toggled from where it no longer stands is let go unsent: toggled again, it would undo what was asked", async () => {
    await c.planCommands.toggleTimer(1, { owner: "Call the bank", running: true }).catch(() => undefined);
    await c.planCommands.toggleTimer(2, { owner: "Book the venue", running: false }).catch(() => undefined);
    // Another program paused the bank's timer meanwhile; the venue's is still stopped.
    tasks = [{ ...bank, timer_started_at: null }, venue];
    const from = host.posted.length;
    reply = { ok: venue };
    await c.sendUnstoredAgain((write) => words.stillWanted(write, tasks), () => undefined);
    expect(host.posted.slice(from).map(({ cmd, args }) => [cmd, args.id])).toEqual([["plan_toggle_timer", 2]]);
    expect(named()).toEqual([]);
  });

  it("a task deleted since is named as the page showed it", async () => {
    await c.planCommands.update(2, { status: "done" }, { owner: "Book the venue" }).catch(() => undefined);
    tasks = [bank];
    expect(named()).toEqual(["Status · Book the venue | Done"]);
    tasks = [bank, { ...venue, title: "Book the hall" }];
    expect(named()).toEqual(["Status · Book the hall | Done"]);
  });
});
