// The planner in its real window: commands against the real database file, changes made by another
// connection, reminders on the desktop, files handed to the desktop, and a failed set-up.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { BIN, runToEnd, startDesktop, startDisplay, waitFor } from "./harness.mjs";

let desktop;
const sql = (statement) => desktop.sql(statement);

before(async () => {
  desktop = await startDesktop();
  // Two reminders fall due at once; the watcher shows them on its next routine-and-reminder pass.
  const past = Math.floor(Date.now() / 1000) - 60;
  for (const [title, project] of [["Call the bank <now>", "Errands & <home>"], ["Stretch", null]]) {
    const created = await desktop.invoke("plan_create_task", project ? { title, project } : { title });
    assert.equal(created.ok, true, JSON.stringify(created));
    const updated = await desktop.invoke("plan_update_task", { id: created.value.id, patch: { remind_at: past } });
    assert.equal(updated.ok, true, JSON.stringify(updated));
  }
});
afterEach(() => desktop?.user.reset());
after(async () => desktop && (await desktop.stop()));

describe("commands", () => {
  test("a command round trip reaches the database file", async () => {
    const created = await desktop.invoke("plan_create_task", { title: "  Water the plants ", bucket: "this_week" });
    assert.equal(created.ok, true);
    assert.equal(created.value.title, "Water the plants");
    assert.equal(sql(`SELECT title || '|' || bucket FROM tasks WHERE id = ${created.value.id}`), "Water the plants|this_week");
    const listed = await desktop.invoke("plan_list_tasks");
    assert.ok(listed.value.some((t) => t.id === created.value.id));
  });

  test("refusals arrive as plain strings", async () => {
    const cases = [
      ["plan_delete_task", { id: "5" }, 'invalid args `id` for command `plan_delete_task`: invalid type: string "5", expected i64'],
      ["plan_delete_task", {}, "invalid args `id` for command `plan_delete_task`: command plan_delete_task missing required key id"],
      ["plan_create_task", { title: " " }, "Give the task a name."],
      ["Plan_list_tasks", {}, "Command Plan_list_tasks not found"],
      ["open_file", { path: "/nowhere/gone.pdf" }, "This file was moved or deleted since it was attached."],
      // The assistant's command answers from a worker thread.
      ["ai_plan_assistant", {}, "invalid args `request` for command `ai_plan_assistant`: command ai_plan_assistant missing required key request"],
      ["ai_plan_assistant", { request: null }, "Tell Quillmark AI what you'd like to plan."],
    ];
    for (const [cmd, args, error] of cases) assert.deepEqual(await desktop.invoke(cmd, args), { ok: false, error }, cmd);
  });

  test("system commands answer from the running executable and the configuration", async () => {
    assert.deepEqual(await desktop.invoke("mcp_command"), { ok: true, value: fs.realpathSync(BIN) });
    assert.deepEqual(await desktop.invoke("updates_enabled"), {
      ok: true,
      value: process.env.QUILLMARK_EXPECT_UPDATES === "true",
    });
  });
});

describe("desktop hand-over", () => {
  test("open_file and reveal_file hand the path over as a file URI", async () => {
    const folder = fs.mkdtempSync(path.join(desktop.dir, "files-"));
    const file = path.join(folder, "-rf notes.txt");
    fs.writeFileSync(file, "x");
    const uri = "file://" + encodeURI(file);
    assert.deepEqual(await desktop.invoke("open_file", { path: file }), { ok: true, value: null });
    assert.deepEqual(await desktop.invoke("open_file", { path: folder }), { ok: true, value: null });
    await waitFor("two launches", () => desktop.launches().length === 2);
    assert.deepEqual(desktop.launches(), [uri, "file://" + encodeURI(folder)]);

    assert.deepEqual(await desktop.invoke("reveal_file", { path: file }), { ok: true, value: null });
    const shown = await waitFor("the file manager call", () => desktop.shownItems().length && desktop.shownItems());
    assert.deepEqual(shown, [{ method: "ShowItems", uris: [uri] }]);
  });
});

describe("plan-updated", () => {
  test("a task written by another connection reaches the page within about three seconds", async () => {
    const listened = await desktop.listen("plan-updated");
    assert.equal(listened.ok, true);
    // Let a quiet pass go by so that the event below comes from this write.
    await new Promise((r) => setTimeout(r, 3500));
    await desktop.driver.executeScript("window.__qmTest.events.length = 0");
    const start = Date.now();
    sql("INSERT INTO tasks (title, created_at, updated_at) VALUES ('Written elsewhere', strftime('%s','now'), strftime('%s','now'))");
    const events = await waitFor("plan-updated", async () => {
      const e = await desktop.events();
      return e.length ? e : null;
    }, 8000);
    const elapsed = Date.now() - start;
    assert.deepEqual(events[0], { event: "plan-updated", id: listened.value, payload: null });
    assert.ok(elapsed < 4500, `took ${elapsed} ms`);
    const listed = await desktop.invoke("plan_list_tasks");
    assert.ok(listed.value.some((t) => t.title === "Written elsewhere"));
  });
});

describe("reminders", () => {
  test("due reminders show as desktop notifications titled with the task", async () => {
    const shown = await waitFor("two notifications", () => desktop.notifications().length >= 2 && desktop.notifications(), 45000, 500);
    assert.deepEqual(
      shown.map((n) => [n.summary, n.body, n.icon]),
      [
        // The server renders markup in bodies, so the project's text arrives escaped.
        ["Call the bank <now>", "Errands &amp; &lt;home&gt;", ""],
        ["Stretch", "Reminder", ""],
      ],
    );
  });
});

describe("set-up failures", () => {
  let stopDisplay;
  let display;
  before(async () => {
    const children = [];
    display = await startDisplay((c) => (children.push(c), c));
    stopDisplay = () => children.forEach((c) => c.kill("SIGTERM"));
  });
  after(() => stopDisplay());

  // Waits for the program's own end, however long a busy machine makes it; one that never ends is
  // killed with the case (its time-out or end aborts `signal`).
  const run = (env, signal) =>
    new Promise((resolve) => {
      const child = spawn(BIN, [], { env: { PATH: process.env.PATH, DISPLAY: display, NO_AT_BRIDGE: "1", ...env }, signal, killSignal: "SIGKILL" });
      let stderr = "";
      child.stderr.on("data", (d) => (stderr += d));
      child.on("error", (error) => resolve({ code: null, stderr: `${stderr}${error.message}` }));
      child.on("exit", (code) => resolve({ code, stderr }));
    });

  test("a failed start ends the process with status 101 and the text on standard error", async (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-setup-"));
    const blocker = path.join(dir, "not-a-folder");
    fs.writeFileSync(blocker, "");
    try {
      const setup = "Failed to setup app: error encountered during setup hook: ";
      const cases = [
        [{ HOME: "relative/home" }, `${setup}Could not resolve app data directory: neither XDG_DATA_HOME nor HOME is set to an absolute path`],
        [{ HOME: dir, XDG_DATA_HOME: blocker }, `${setup}Not a directory`],
        [{ HOME: dir, DISPLAY: "" }, "The application failed while running: cannot open the display"],
      ];
      for (const [env, text] of cases) {
        const { code, stderr } = await run(env, t.signal);
        assert.equal(code, 101, stderr);
        assert.ok(stderr.includes(`${text}\n`), stderr);
      }
      const made = fs.readdirSync(dir, { recursive: true }).filter((f) => f.includes("quillmark"));
      assert.deepEqual(made, [], "no data folder or database file is created");
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("protocol-server mode", () => {
  test("--mcp answers on standard input and output without a display", async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-mcp-"));
    try {
      const initialize = {
        jsonrpc: "2.0",
        id: 1,
        method: "initialize",
        params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "e2e", version: "1" } },
      };
      const { code, signal, stdout, stderr } = await runToEnd(BIN, ["--mcp"], {
        env: { PATH: process.env.PATH, HOME: home },
        input: `${JSON.stringify(initialize)}\n`,
      });
      assert.deepEqual([code, signal], [0, null], stderr);
      const answer = JSON.parse(stdout.split("\n")[0]);
      assert.equal(answer.id, 1);
      assert.equal(answer.result.serverInfo.version, "0.2.0");
      assert.ok(fs.existsSync(path.join(home, ".local/share/com.brindlex.quillmark/quillmark.sqlite")));
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});
