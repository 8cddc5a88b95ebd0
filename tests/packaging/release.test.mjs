// The release build, which `make install` installs, in a real window: the automation switch and the
// test-only variables change nothing in it. Each check is made of the test build too, which has the
// hooks, to show that it sees them work where they exist.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { listenOnLoopback, makeTestAuthority, screenColours, START_MS, startDesktop, startProgram, waitFor } from "../e2e/harness.mjs";

const builds = [
  { name: "test build", binary: process.env.QUILLMARK_BIN, hooks: true },
  { name: "release build", binary: process.env.QUILLMARK_RELEASE_BIN, hooks: false },
];

let work;
let server;
let requests = [];
let hookEnv;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-release-"));
  const authority = makeTestAuthority(work);
  execFileSync("minisign", ["-G", "-W", "-p", "release.pub", "-s", "release.key"], { cwd: work, stdio: "ignore" });
  server = https.createServer({ key: authority.key, cert: authority.cert }, (req, res) => {
    requests.push(req.url);
    res.end(JSON.stringify({ version: "0.2.1", downloads: {} }));
  });
  await listenOnLoopback(server);
  fs.writeFileSync(path.join(work, "installed"), "the installed executable\n");
  // Every variable the test build reads: an updater section with its own endpoint and key, the
  // authority it trusts, the file it installs over, canned dialog answers and the start-up marks
  // with a task listing of their own.
  hookEnv = {
    QUILLMARK_TEST_UPDATER: JSON.stringify({
      endpoints: [`https://127.0.0.1:${server.address().port}/latest.json`],
      pubkey: fs.readFileSync(path.join(work, "release.pub")).toString("base64"),
      requireSignedVersion: true,
    }),
    QUILLMARK_TEST_UPDATER_CA: authority.ca,
    QUILLMARK_TEST_UPDATER_EXECUTABLE: path.join(work, "installed"),
    QUILLMARK_TEST_DIALOG_ANSWERS: JSON.stringify([["/tmp/chosen.txt"]]),
    QUILLMARK_TEST_STARTUP_PROBE: "ask",
  };
});
after(() => {
  server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test("--automation lets a driver take the test build's window and not the release build's", async () => {
  for (const build of builds) {
    // The test build's session is taken as soon as it comes, within any start's time (on a busy
    // machine it took over eight seconds); the release build is given eight to show that none comes.
    const sessionTimeoutMs = build.hooks ? START_MS : 8000;
    const outcome = await startDesktop({ binary: build.binary, sessionTimeoutMs }).then(
      async (desktop) => (await desktop.stop(), "a session"),
      (error) => error.message,
    );
    assert.equal(outcome, build.hooks ? "a session" : "timed out waiting for a WebDriver session on the window", build.name);
  }
});

test("the test variables steer the test build and change nothing in the release build", async () => {
  let testBuildTook = 0;
  for (const build of builds) {
    requests = [];
    const app = await startProgram({ binary: build.binary, env: hookEnv });
    try {
      await waitFor(`the ${build.name} to paint its page`, () => screenColours(app) > 100, START_MS, 250);
      const painted = Date.now();
      if (build.hooks) {
        // The updater section came from the environment: the page's daily check asks its endpoint.
        await waitFor("the test build's update check", () => requests.length > 0, 15000);
        await waitFor("the start-up marks", () => app.stderr().includes("quillmark-probe: plan_list_tasks-answered"));
        testBuildTook = Date.now() - painted;
      } else {
        // Three times as long as the test build took, and no less than three seconds.
        await sleep(Math.max(3000, 3 * testBuildTook));
        assert.deepEqual(requests, [], "the release build asked the endpoint from the environment");
        assert.doesNotMatch(app.stderr(), /quillmark-probe/);
        assert.equal(app.program.exitCode, null, "the release build ended");
      }
      assert.equal(fs.readFileSync(path.join(work, "installed"), "utf8"), "the installed executable\n");
    } finally {
      await app.stop();
    }
  }
});
