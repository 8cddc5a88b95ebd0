// Restarting from the page: a new process of the same executable with the same arguments comes up
// and gets through set-up, and the old process ends.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { BIN, START_MS, appProcesses, isRunning, startDesktop, waitFor } from "./harness.mjs";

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

// Whether a process holds a file open.
const holds = (pid, file) =>
  fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === file;
    } catch {
      return false;
    }
  });

test("process.restart leaves a new process of the same executable running and the old one gone", async () => {
  const database = path.join(desktop.dataDir, "quillmark.sqlite");
  const before = appProcesses(BIN, desktop.home);
  assert.equal(before.length, 1, JSON.stringify(before));
  const [old] = before;
  assert.ok(holds(old.pid, database));

  // The call never answers: the page goes away with its process, so it is made after this script.
  // On a busy machine the script's own reply can be lost with the process as well, so what counts is
  // that the old process ends; a script that failed to run shows as it not ending.
  const scheduled = desktop.driver
    .executeScript('setTimeout(() => window.__qmTest.invoke("process.restart", {}), 100);')
    .catch(() => null);
  await waitFor("the old process to end", () => !isRunning(old.pid), 20000);
  await scheduled;
  // The launcher forks through a short-lived intermediate process that looks like the app, so the
  // new process is the one that is left once things settle and has opened the plan.
  const fresh = await waitFor(
    "the new process to open the plan",
    () => {
      const running = appProcesses(BIN, desktop.home).filter((p) => isRunning(p.pid));
      return running.length === 1 && running[0].pid !== old.pid && holds(running[0].pid, database)
        ? running[0]
        : null;
    },
    START_MS,
  );
  started.push(fresh.pid);
  // The program is named by its full path; the arguments are the same.
  assert.deepEqual(fresh.argv, [fs.realpathSync(BIN), ...old.argv.slice(1)]);
  assert.ok(old.argv.includes("--automation"), JSON.stringify(old.argv));
});
