// The user's close of the window (the window manager's close, sent through the X server) and the
// page's own: a page that listens for "close-requested" keeps the window until it closes it with
// window.close; one that cannot take the request (none listening, hung, its process gone) does not
// keep it open. Each case ends its window, so each has a window of its own.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { BIN, START_MS, isRunning, startDesktop, startProgram, waitFor } from "./harness.mjs";

// Well under the five seconds a request may go undelivered: a close that waited for the page
// would not end the process within it.
const AT_ONCE_MS = 3000;

let opened = null;
afterEach(async () => {
  await opened?.stop();
  opened = null;
});

// A window of the case's own, whose exit status is kept.
async function openWindow() {
  const desktop = await startDesktop({ exitStatus: true });
  opened = desktop;
  await desktop.pageReady();
  // The page's own listeners of "close-requested" and "session-ending" go, so that each case decides
  // what listens. Event ids count up from 1, so every id up to one just given covers them all.
  const { value: last } = await desktop.listen("qm-ids");
  await desktop.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const ids = Array.from({ length: arguments[0] }, (_, i) => i + 1);
     const events = ["close-requested", "session-ending"];
     Promise.all(events.flatMap((event) => ids.map((eventId) => window.__qmTest.invoke("event.unlisten", { event, eventId }))))
       .then(done, done);`,
    last,
  );
  return { desktop, pid: desktop.pid, ended: desktop.ended };
}

// The engine's page processes that `pid` started.
function webProcessesOf(pid) {
  const found = [];
  for (const p of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (name.startsWith("WebKitWebProces") && parent === pid) found.push(Number(p));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

const closeByWindowManager = (desktop) => desktop.user.closeWindow();
const closeRequests = async (desktop) => (await desktop.events()).filter((e) => e.event === "close-requested");

test("a page that listens keeps the window on each close and hears it; window.close ends the program after the commands sent before it", async () => {
  const { desktop, pid, ended } = await openWindow();
  const listened = await desktop.listen("close-requested");
  assert.equal(listened.ok, true);

  closeByWindowManager(desktop);
  const first = await waitFor("the request", async () => ((await closeRequests(desktop)).length === 1 ? closeRequests(desktop) : null));
  assert.deepEqual(first, [{ event: "close-requested", id: listened.value, payload: null }]);
  assert.equal(isRunning(pid), true);
  // Still shown (the tool finds it by name), and asked again.
  closeByWindowManager(desktop);
  await waitFor("the second request", async () => (await closeRequests(desktop)).length === 2);

  // Neither awaited: the task is sent just before the window goes.
  await desktop.driver
    .executeScript(
      `window.__qmTest.invoke("plan_create_task", { title: "Sent before the close" });
       window.__qmTest.invoke("window.close", {});`,
    )
    .catch(() => null);
  assert.equal(await ended(10000), 0);
  assert.equal(desktop.sql("SELECT count(*) FROM tasks WHERE title = 'Sent before the close'"), "1");
});

// The plan's own wait for the write lock, ten seconds, is longer than a request may go undelivered:
// the answer it ends in comes after a wrongly kept deadline would have closed the window.
test("a request the page has received keeps the window while a write waits out the plan's lock", async () => {
  const { desktop, pid, ended } = await openWindow();
  assert.equal((await desktop.listen("close-requested")).ok, true);
  const lock = await desktop.holdWriteLock();
  try {
    await desktop.driver.executeScript(
      `window.__waited = null;
       window.__qmTest.invoke("plan_create_task", { title: "Waits for the lock" }).then(() => (window.__waited = "stored"), (e) => (window.__waited = e));`,
    );
    closeByWindowManager(desktop);
    await waitFor("the request", async () => (await closeRequests(desktop)).length === 1);
    const waited = await waitFor("the write's answer", () => desktop.driver.executeScript("return window.__waited"), 30000);
    assert.equal(waited, "database is locked");
    assert.equal(isRunning(pid), true);
  } finally {
    await lock.rollback();
  }
  await desktop.driver.executeScript('window.__qmTest.invoke("window.close", {})').catch(() => null);
  assert.equal(await ended(10000), 0);
});

test("with no listener the user's close ends the program at once", async () => {
  const { desktop, ended } = await openWindow();
  closeByWindowManager(desktop);
  assert.equal(await ended(AT_ONCE_MS), 0);
});

test("a page that hangs does not keep the window: it closes once the request has gone undelivered", async () => {
  const { desktop, ended } = await openWindow();
  assert.equal((await desktop.listen("close-requested")).ok, true);
  // The file is written once the page has posted, right before it starts to spin: from then on its
  // main thread runs nothing else.
  const spinning = path.join(opened.dir, "spinning");
  desktop.driver
    .executeScript(
      `window.__qmTest.invoke("save_text_file", { path: arguments[0], contents: "" });
       const end = Date.now() + 30000;
       while (Date.now() < end) {}`,
      spinning,
    )
    .catch(() => null);
  await waitFor("the page to spin", () => fs.existsSync(spinning));
  closeByWindowManager(desktop);
  assert.equal(await ended(20000), 0);
});

// Ends the page's web processes, and waits until they have.
async function endWebProcesses(pid) {
  const webProcesses = webProcessesOf(pid);
  assert.notEqual(webProcesses.length, 0);
  for (const p of webProcesses) process.kill(p, "SIGKILL");
  await waitFor("the web process to end", () => webProcesses.every((p) => !isRunning(p)));
}

test("a page whose web process has gone does not keep the window", async () => {
  const { desktop, pid, ended } = await openWindow();
  assert.equal((await desktop.listen("close-requested")).ok, true);
  await endWebProcesses(pid);
  closeByWindowManager(desktop);
  assert.equal(await ended(AT_ONCE_MS), 0);
});

// The desktop session's end (a signal) with a page that cannot take it: nothing to wait for.
for (const { name, before } of [
  { name: "with no listener", before: async () => {} },
  {
    name: "with the page's web process gone",
    async before({ desktop, pid }) {
      assert.equal((await desktop.listen("session-ending")).ok, true);
      await endWebProcesses(pid);
    },
  },
]) {
  test(`${name}, SIGTERM ends the program at once with status 0`, async () => {
    const opened = await openWindow();
    await before(opened);
    process.kill(opened.pid, "SIGTERM");
    assert.equal(await opened.ended(AT_ONCE_MS), 0);
  });
}

test("a page that listens for the session's end hears it, and window.close ends the program", async () => {
  const { desktop, pid, ended } = await openWindow();
  const listened = await desktop.listen("session-ending");
  assert.equal(listened.ok, true);
  process.kill(pid, "SIGTERM");
  const heard = await waitFor("the event", async () => (await desktop.events()).filter((e) => e.event === "session-ending").length === 1 && desktop.events());
  assert.deepEqual(heard, [{ event: "session-ending", id: listened.value, payload: null }]);
  await desktop.driver.executeScript('window.__qmTest.invoke("window.close", {})').catch(() => null);
  assert.equal(await ended(AT_ONCE_MS), 0);
});

// The session's end in the first instant of the start, long before the page could be told: the
// program ends at once with status 0, not by the signal, and what the start had begun to write is
// whole. It is signalled once it is past its first step (the desktop part copied into memory,
// which happens within milliseconds), so that a busy machine's slow exec never counts as the program.
const pastFirstStep = (pid) => {
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith("/memfd:quillmark-desktop");
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
};

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"])
  for (const afterMs of [100, 300])
    test(`${signal} ${afterMs} ms after the start ends the program at once with status 0`, async () => {
      const started = await startProgram({ binary: BIN });
      opened = started;
      const { program } = started;
      const from = Date.now();
      const ended = new Promise((resolve) => program.on("exit", (code, by) => resolve({ code, by })));
      await waitFor("the program past its first step", () => program.exitCode !== null || pastFirstStep(program.pid), 30000, 5);
      await sleep(from + afterMs - Date.now());
      const sent = Date.now();
      program.kill(signal);
      // Timed to its end, not to its exit status (see isRunning).
      await waitFor("the program to end", () => !isRunning(program.pid), START_MS);
      const ms = Date.now() - sent;
      const how = await ended;
      assert.deepEqual({ ...how, atOnce: ms <= AT_ONCE_MS }, { code: 0, by: null, atOnce: true }, `ended after ${ms} ms; its errors: ${started.stderr() || "none"}`);
      const plan = path.join(started.dir, "data", "com.brindlex.quillmark", "quillmark.sqlite");
      if (fs.existsSync(plan)) assert.equal(started.sql("PRAGMA integrity_check"), "ok");
    });
