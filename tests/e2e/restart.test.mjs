// Restarting from the page: a new process of the same executable with the same arguments comes up
// and gets through set-up, and only then does the old process end, its window gone before the new
// one shows. A new process that cannot start leaves the old window as it was, and the call says why.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  BIN,
  START_MS,
  appProcesses,
  isRunning,
  programProcesses,
  programReport,
  programWindows,
  reporting,
  restartedFrom,
  startDesktop,
  waitFor,
  windowProcess,
} from "./harness.mjs";

// Whether a process holds a file open.
const holds = (pid, file) => {
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === file;
      } catch {
        return false;
      }
    });
  } catch {
    return false; // it ended meanwhile
  }
};


// Calls process.restart from the page after this script has returned (a restart that succeeds
// takes the page away with its process); a failed call leaves its error in the page.
const scheduleRestart = (desktop) =>
  desktop.driver
    .executeScript(
      `window.__restartFailure = null;
       setTimeout(() => window.__qmTest.invoke("process.restart", {}).catch((e) => { window.__restartFailure = String(e); }), 100);`,
    )
    // On a busy machine the script's own reply can be lost with the process: what counts is the
    // old process ending, and a script that failed to run shows as it not ending.
    .catch(() => null);

const restartFailure = (desktop) => desktop.driver.executeScript("return window.__restartFailure").catch(() => null);

describe("a restart", () => {
  let desktop;
  const started = [];
  before(async () => {
    desktop = await startDesktop();
    await desktop.pageReady();
  });
  after(async () => {
    // Whatever the restart left running for this home goes too, also when the test failed half-way.
    const left = desktop ? appProcesses(BIN, desktop.home).map((p) => p.pid) : [];
    for (const pid of [...started, ...left]) if (isRunning(pid)) process.kill(pid, "SIGTERM");
    await desktop?.stop();
  });

  test("leaves a new process of the same executable running and the old one gone", async () => {
    const database = path.join(desktop.dataDir, "quillmark.sqlite");
    const before = programProcesses(BIN, desktop.home);
    assert.equal(before.length, 1, JSON.stringify(before));
    const [old] = before;
    assert.ok(holds(old.pid, database));
    const report = () => programReport(desktop, BIN);

    await scheduleRestart(desktop);
    // The old process waits for the new one's start, as long as a start may take.
    const failure = await reporting(
      waitFor("the old process to end", async () => !isRunning(old.pid) || (await restartFailure(desktop)), START_MS),
      report,
    );
    assert.equal(failure, true, `the restart failed: ${failure}\n${report()}`);
    // It ended once the new one had its window and its plan open: that one is there at once. A
    // process it has just forked to start one of its helpers is not another program.
    const running = programProcesses(BIN, desktop.home);
    started.push(...running.map((p) => p.pid));
    assert.equal(running.length, 1, report());
    const [fresh] = running;
    assert.ok(fresh.pid !== old.pid && holds(fresh.pid, database), report());
    // The program is named by its full path; the arguments are the same.
    assert.deepEqual(fresh.argv, [fs.realpathSync(BIN), ...old.argv.slice(1)]);
    assert.ok(old.argv.includes("--automation"), JSON.stringify(old.argv));
  });
});

// The new process waits at its start for the plan that another program holds. Read all along, the
// display shows one window of the program at a time: the new process shows its window only once the
// old one has gone, and one that gives up never shows one.
describe("a restart while another program holds the plan", () => {
  const cases = [
    {
      name: "held until the new process gives up: the old window is the only one, and stays",
      letGo: false,
    },
    {
      name: "let go while the new process waits: its window shows once the old one has gone",
      letGo: true,
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const desktop = await startDesktop();
      try {
        await desktop.pageReady();
        const old = await windowProcess(desktop);
        // Every reading of the display that showed more than one window of the program.
        const crowded = [];
        const windows = () => {
          const shown = programWindows(desktop);
          if (shown.length > 1) crowded.push(shown);
          return shown;
        };
        const report = () => `windows shown: ${JSON.stringify(windows())}\n${programReport(desktop, BIN)}`;
        const shows = (pid) => {
          const shown = windows();
          return shown.length === 1 && shown[0] === pid;
        };
        const plan = await desktop.holdWriteLock();
        await scheduleRestart(desktop);
        const fresh = await reporting(waitFor("the new process", () => (windows(), restartedFrom(old)), START_MS), report);
        // It has made its window and opened the plan's file, and waits for the plan: its window is
        // not shown.
        const database = path.join(desktop.dataDir, "quillmark.sqlite");
        await reporting(waitFor("the new process to open the plan", () => (windows(), holds(fresh, database)), START_MS), report);
        assert.ok(shows(old), report());
        if (c.letGo) {
          await plan.rollback();
          await reporting(waitFor("the old process to end", () => (windows(), !isRunning(old)), START_MS), report);
          await reporting(waitFor("the new window", () => shows(fresh), START_MS), report);
        } else {
          // It waits for the plan as long as the program does, then ends.
          const failure = await reporting(waitFor("the restart to fail", async () => (windows(), restartFailure(desktop)), START_MS), report);
          await plan.rollback();
          assert.match(failure, /^The new process ended with exit status 101 before it had started: /);
          assert.ok(!isRunning(fresh), report());
          assert.ok(shows(old), report());
        }
        assert.deepEqual(crowded, [], "one window at a time");
      } finally {
        await desktop.stop();
      }
    });
  }
});

describe("a restart whose new process cannot start", () => {
  let desktop;
  let folder;
  let copy;
  before(async () => {
    // A copy of the build runs, and is replaced before the restart by a program that ends at once.
    folder = fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "quillmark-restart-"));
    copy = path.join(folder, "quillmark");
    fs.copyFileSync(BIN, copy);
    fs.chmodSync(copy, 0o755);
    desktop = await startDesktop({ binary: copy });
    await desktop.pageReady();
  });
  after(async () => {
    await desktop?.stop();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  test("keeps the old window, and the call says why", async () => {
    const [old, ...others] = programProcesses(copy, desktop.home);
    assert.deepEqual(others, []);
    const broken = path.join(folder, "next");
    fs.writeFileSync(broken, '#!/bin/sh\necho "starting"\necho "cannot open the plan: disk on fire" >&2\nexit 3\n', {
      mode: 0o755,
    });
    fs.renameSync(broken, copy);

    assert.deepEqual(await desktop.invoke("process.restart"), {
      ok: false,
      error: "The new process ended with exit status 3 before it had started: cannot open the plan: disk on fire",
    });
    assert.ok(isRunning(old.pid), "the old process runs");
    // The window still takes calls, and a second restart is not held up by the first.
    assert.deepEqual(await desktop.invoke("app.version"), { ok: true, value: "0.2.1" });
    assert.match((await desktop.invoke("process.restart")).error, /^The new process ended with exit status 3 /);
    assert.match(desktop.programOutput(), /starting\ncannot open the plan: disk on fire\n/);
  });
});
