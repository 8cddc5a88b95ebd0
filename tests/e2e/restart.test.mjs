// Restarting from the page: a new process of the same executable with the same arguments comes up
// and gets through set-up, and the old process ends.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { BIN, appProcesses, isRunning, startDesktop, waitFor } from "./harness.mjs";

let desktop;
const started = [];
before(async () => {
  desktop = await startDesktop();
  await desktop.pageReady();
});
after(async () => {
  for (const pid of started) if (isRunning(pid)) process.kill(pid, "SIGTERM");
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
  await desktop.driver.executeScript('setTimeout(() => window.__qmTest.invoke("process.restart", {}), 100);');
  const fresh = await waitFor(
    "the new process",
    () => appProcesses(BIN, desktop.home).find((p) => p.pid !== old.pid),
    20000,
  );
  started.push(fresh.pid);
  await waitFor("the old process to end", () => !isRunning(old.pid), 10000);
  // The program is named by its full path; the arguments are the same.
  assert.deepEqual(fresh.argv, [fs.realpathSync(BIN), ...old.argv.slice(1)]);
  assert.ok(old.argv.includes("--automation"), JSON.stringify(old.argv));
  await waitFor("the new process to open the plan", () => isRunning(fresh.pid) && holds(fresh.pid, database), 20000);
  assert.deepEqual(
    appProcesses(BIN, desktop.home).map((p) => p.pid),
    [fresh.pid],
  );
});
