// The protocol server as an outside assistant sees it: the official client starts `quillmark --mcp`
// over standard input and output, with a fresh home folder, and uses every tool.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const exe = process.env.QUILLMARK_EXE;
assert.ok(exe, "QUILLMARK_EXE must name the built executable");

let home;
let client;
let dbPath;

before(async () => {
  home = mkdtempSync(join(tmpdir(), "quillmark-mcp-client-"));
  dbPath = join(home, "data", "com.brindlex.quillmark", "quillmark.sqlite");
  const transport = new StdioClientTransport({
    command: exe,
    args: ["--mcp"],
    // No DISPLAY: the server must not need one.
    env: { HOME: home, XDG_DATA_HOME: join(home, "data"), TZ: "UTC" },
    stderr: "pipe",
  });
  client = new Client({ name: "quillmark-tests", version: "1.0.0" });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

// Calls a tool and returns its structured answer, checking the text form matches it.
async function ok(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.notEqual(result.isError, true, `${name} failed: ${result.content?.[0]?.text}`);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  assert.equal(result.content[0].text, JSON.stringify(result.structuredContent, null, 2));
  return result.structuredContent;
}

// Calls a tool that must fail and returns its error text.
async function refused(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, true, `${name} should have failed`);
  assert.equal(result.structuredContent, undefined);
  return result.content[0].text;
}

test("handshake reports the server and its instructions", async () => {
  assert.deepEqual(client.getServerVersion(), {
    name: "quillmark",
    title: "Quillmark",
    version: "0.2.0",
  });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  assert.match(client.getInstructions(), /^Quillmark is the user's day planner\./);
  assert.deepEqual(await client.ping(), {});
});

test("lists the eleven tools in catalogue order", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(
    tools.map((t) => t.name),
    [
      "list_tasks", "get_task", "create_task", "update_task", "complete_task", "add_task_update",
      "start_or_stop_timer", "list_notes", "add_note", "list_routines", "time_report",
    ],
  );
  const byName = Object.fromEntries(tools.map((t) => [t.name, t]));
  assert.equal(byName.create_task.inputSchema.properties.status, undefined);
  assert.deepEqual(byName.update_task.inputSchema.properties.estimate_minutes, {
    minimum: 0,
    type: ["integer", "null"],
  });
  assert.deepEqual(byName.add_task_update.inputSchema.required, ["id", "body"]);
  assert.deepEqual(byName.list_notes.inputSchema.properties, {});
  assert.equal(
    byName.start_or_stop_timer.description,
    "Start the task's timer, or stop it if it is running. Other tasks' timers keep running.",
  );
  for (const tool of tools) {
    assert.equal(tool.annotations.destructiveHint, false);
    assert.equal(tool.inputSchema.additionalProperties, false);
  }
});

test("task tools answer and refuse as specified", async () => {
  const created = await ok("create_task", {
    title: "  Call the bank ",
    project: "Home",
    notes: "Ask about the fee",
    due_date: "2025-03-10",
    remind_at: "2025-03-10T09:00",
    estimate_minutes: 15,
  });
  assert.equal(created.title, "Call the bank");
  assert.equal(created.due_date, "2025-03-10");
  assert.equal(created.remind_at, "2025-03-10T09:00");
  assert.equal(created.status, "todo");
  const id = created.id;

  assert.equal(await refused("create_task", { title: 5 }), "A title is needed.");
  assert.equal(await refused("create_task", { title: "x", bucket: "Today" }), 'Unknown bucket "Today".');

  const listed = await ok("list_tasks", {});
  assert.equal(listed.count, 1);
  assert.equal(listed.tasks[0].id, id);
  assert.match(listed.today, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal((await ok("list_tasks", { project: "HOME" })).count, 1);
  assert.equal((await ok("list_tasks", { bucket: "backlog" })).count, 0);

  const detail = await ok("get_task", { id });
  assert.equal(detail.notes, "Ask about the fee");
  assert.deepEqual(detail.files, []);
  assert.deepEqual(detail.updates, []);
  assert.equal(await refused("get_task", { id: "1" }), "id is needed.");
  assert.equal(await refused("get_task", { id: 999 }), "That task no longer exists.");

  const updated = await ok("update_task", { id, priority: "urgent", due_date: "", estimate_minutes: null });
  assert.equal(updated.priority, "urgent");
  assert.equal(updated.due_date, null);
  assert.equal(updated.estimate_minutes, null);
  assert.equal(await refused("update_task", { id, priority: "High" }), 'Unknown priority "High".');
  assert.equal(
    await refused("update_task", { id, remind_at: "2025-03-10" }),
    '"2025-03-10" isn\'t a YYYY-MM-DDTHH:MM time.',
  );
  assert.equal(await refused("update_task", { estimate_minutes: 1 }), "id is needed.");

  const withUpdate = await ok("add_task_update", { id, body: " Called them " });
  assert.equal(withUpdate.updates.length, 1);
  assert.equal(withUpdate.updates[0].body, "Called them");
  assert.equal(await refused("add_task_update", { id }), "Write the update in body.");
  assert.equal(await refused("add_task_update", { id, body: "  " }), "Write something first.");

  assert.equal((await ok("start_or_stop_timer", { id })).timer_running, true);
  assert.equal((await ok("start_or_stop_timer", { id })).timer_running, false);
  assert.equal(await refused("start_or_stop_timer", { id: 999 }), "That task no longer exists.");

  // Finishing the task stops the timer started by hand.
  assert.equal((await ok("start_or_stop_timer", { id })).timer_running, true);
  const done = await ok("complete_task", { id });
  assert.equal(done.status, "done");
  assert.equal(done.timer_running, false);
  assert.match(done.completed, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/);
  assert.equal(await refused("complete_task", {}), "id is needed.");
  assert.equal((await ok("list_tasks", {})).count, 0);
  assert.equal((await ok("list_tasks", { include_done_days: 1 })).count, 1);
});

test("note, routine and report tools answer and refuse as specified", async () => {
  assert.deepEqual(await ok("add_note", { body: "  Buy stamps \n" }), { added: "Buy stamps" });
  assert.equal(await refused("add_note", { body: "" }), "Write the note in body.");
  const { notes } = await ok("list_notes", {});
  assert.equal(notes.length, 1);
  assert.equal(notes[0].body, "Buy stamps");

  execFileSync("sqlite3", [
    dbPath,
    "INSERT INTO routines (title, days, remind_minute, created_at) VALUES ('Standup', '1,3,5', 570, 0)",
  ]);
  assert.deepEqual((await ok("list_routines", {})).routines, [
    {
      active: true,
      days: ["Mon", "Wed", "Fri"],
      estimate_minutes: null,
      id: 1,
      priority: "normal",
      project: "",
      remind_at: "09:30",
      title: "Standup",
    },
  ]);

  const report = await ok("time_report", { from_date: "2025-03-01", to_date: "2025-03-07" });
  assert.deepEqual(Object.keys(report), [
    "done", "from_date", "overdue", "tasks_added", "to_date", "tracked_minutes_by_day",
    "tracked_minutes_by_project", "tracked_minutes_total",
  ]);
  assert.equal(report.from_date, "2025-03-01");
  assert.equal(report.to_date, "2025-03-07");
  assert.equal(await refused("time_report", { from_date: "2025-03-01" }), "to_date is needed.");
  assert.equal(
    await refused("time_report", { from_date: "2025-03-07", to_date: "2025-03-01" }),
    "to_date must be on or after from_date.",
  );
});

test("an unknown tool is a failed result, not a protocol error", async () => {
  assert.equal(await refused("delete_everything", {}), "Unknown tool delete_everything.");
});
