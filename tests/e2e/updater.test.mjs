// The page's updater calls in the real window: a manifest and a signed executable served over HTTPS
// on loopback under a test authority, installed over a stand-in copy of the executable.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";
import { BIN, isRunning, programProcesses, programReport, reporting, startDesktop, waitFor } from "./harness.mjs";
import { installedCopy, serveReleases, startInstalled } from "./releases.mjs";

let desktop;
let releases;
let work;
// The 0.3.0 "executable": once restarted into, it notes its process id and arguments beside itself
// and says it has started on the descriptor it was handed for that.
const release = Buffer.from(
  '#!/bin/sh\nprintf "%s\\n" "$$" "$0" "$@" > "$(dirname "$0")/started-0.3.0"\n' +
    'echo started >&"${QUILLMARK_START_NOTICE%% *}"\nexec sleep 60\n',
);

before(async () => {
  work = fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "quillmark-updater-"));
  releases = await serveReleases(work, { release });
  desktop = await startDesktop({
    env: { ...releases.env, QUILLMARK_TEST_UPDATER_EXECUTABLE: path.join(work, "installed") },
  });
});
after(async () => {
  await desktop?.stop();
  releases?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const installed = () => fs.readFileSync(path.join(work, "installed"), "utf8");
beforeEach(() => fs.writeFileSync(path.join(work, "installed"), "the 0.2.1 executable\n"));

// Runs download_and_install with a channel; answers the call's outcome and the channel's messages.
async function install(rid) {
  await desktop.pageReady();
  return desktop.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const messages = [];
     const onEvent = window.__qmTest.callback((m) => messages.push(m));
     window.__qmTest.invoke("updater.download_and_install", { rid: arguments[0], onEvent }).then(
       (value) => setTimeout(() => done({ ok: true, value, messages }), 300),
       (error) => setTimeout(() => done({ ok: false, error, messages }), 300));`,
    rid,
  );
}

describe("updater", () => {
  test("a newer signed release is offered, downloaded with progress and installed", async () => {
    const manifest = releases.publish("0.3.0", "release");
    assert.deepEqual(await desktop.invoke("updates_enabled"), { ok: true, value: true });
    const offered = await desktop.invoke("updater.check", { headers: {} });
    assert.equal(offered.ok, true, offered.error);
    const { rid, ...record } = offered.value;
    assert.ok(Number.isInteger(rid));
    assert.deepEqual(record, {
      currentVersion: "0.2.1",
      version: "0.3.0",
      date: "2026-12-01T09:00:00Z",
      body: "Faster lists",
      rawJson: manifest,
    });

    const result = await install(rid);
    assert.equal(result.ok, true, result.error);
    assert.equal(installed(), release.toString());
    const { messages } = result;
    const end = messages.at(-1);
    assert.deepEqual(end, { index: messages.length - 1, end: true });
    assert.deepEqual(messages.slice(0, -1).map((m) => m.index), [...Array(messages.length - 1).keys()]);
    const events = messages.slice(0, -1).map((m) => m.message.event);
    assert.equal(events[0], "started");
    assert.equal(events.at(-1), "finished");
    const bytes = messages.filter((m) => m.message?.event === "progress").reduce((n, m) => n + m.message.chunkLength, 0);
    assert.equal(bytes, release.length);
  });

  test("a release signed for another version is refused and nothing is replaced", async () => {
    releases.publish("0.3.1", "release");
    const offered = await desktop.invoke("updater.check", { headers: {} });
    assert.equal(offered.value.version, "0.3.1");
    const result = await install(offered.value.rid);
    assert.equal(result.ok, false);
    assert.equal(
      result.error,
      "The update was signed for version 0.3.0 but the update endpoint announced version 0.3.1. " +
        "The endpoint response may have been tampered with to force installing a different release.",
    );
    assert.ok(result.messages.every((m) => !m.end), "a failed install sends no end marker");
    assert.equal(installed(), "the 0.2.1 executable\n");
  });

  test("no newer version answers null; an unknown update id is refused", async () => {
    releases.publish("0.2.1", "release");
    assert.deepEqual(await desktop.invoke("updater.check", { headers: {} }), { ok: true, value: null });
    assert.deepEqual(await desktop.invoke("updater.download_and_install", { rid: 424242, onEvent: 1 }), {
      ok: false,
      error: "resource id 424242 is invalid",
    });
  });
});

describe("update and restart", () => {
  let running;
  let copy;
  let pid;
  before(async () => {
    copy = installedCopy(work);
    running = await startInstalled(copy, releases.env);
  });
  after(async () => {
    if (pid && isRunning(pid)) process.kill(pid, "SIGTERM");
    await running?.stop();
  });

  test("check, download and install, then restart leave the new executable running", async () => {
    releases.publish("0.3.0", "release");
    const [old, ...others] = programProcesses(copy, running.home);
    assert.deepEqual(others, []);
    const offered = await running.invoke("updater.check", { headers: {} });
    assert.equal(offered.value?.version, "0.3.0", JSON.stringify(offered));
    const result = await running.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const onEvent = window.__qmTest.callback(() => {});
       window.__qmTest.invoke("updater.download_and_install", { rid: arguments[0], onEvent }).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      offered.value.rid,
    );
    assert.deepEqual(result, { ok: true, value: null });
    assert.equal(fs.readFileSync(copy, "utf8"), release.toString());
    // The executable it replaced stays beside it until the new one has started.
    const kept = path.join(path.dirname(copy), ".quillmark.previous");
    assert.ok(fs.readFileSync(kept).equals(fs.readFileSync(BIN)), "the previous executable is kept");

    await running.driver.executeScript('setTimeout(() => window.__qmTest.invoke("process.restart", {}), 100);');
    const marker = path.join(path.dirname(copy), "started-0.3.0");
    const report = () => programReport(running, copy);
    const lines = await reporting(
      waitFor("the new executable", () => fs.existsSync(marker) && fs.readFileSync(marker, "utf8").split("\n"), 20000),
      report,
    );
    pid = Number(lines[0]);
    assert.deepEqual(lines.slice(1, -1), [copy, ...old.argv.slice(1)]);
    await reporting(
      waitFor("the old process to end", () => !isRunning(old.pid), 10000),
      report,
    );
    assert.ok(isRunning(pid), "the new executable runs");
    assert.equal(fs.existsSync(kept), false, "the previous executable is let go");
  });
});
