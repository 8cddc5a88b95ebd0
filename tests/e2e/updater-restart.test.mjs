// "Update and restart" in the real window, with releases that never start: the version that worked
// is put back before the page says the update didn't install, a close or the session's end during
// the start stops the new process with all it started, and the page says it is restarting and
// takes no typing meanwhile, then is as it was.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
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
  screenColours,
  sessionProcesses,
  toastDescription,
  waitFor,
  windowProcess,
} from "./harness.mjs";
import { installedCopy, serveReleases, startInstalled } from "./releases.mjs";

// Releases of 0.3.0 as shell scripts run as the installed program: each first notes its process id
// beside its folder (which holds only the program), as the first of its session.
const script = (body) => Buffer.from(`#!/bin/sh\nhere=$(dirname "$0")\necho $$ > "$here.new-pid"\n${body}\n`);
const RELEASES = {
  // Ends at once, with a word on standard error.
  broken: script('echo "0.3.0 needs a newer desktop" >&2\nexit 4'),
  // Takes away the executable kept to be put back, then ends.
  unkeeping: script('rm "$here/.quillmark.previous"\necho "0.3.0 tidied its folder" >&2\nexit 4'),
  // Hangs in its start, with a helper it started: it never says it has started.
  hung: script('echo "0.3.0 waits for its plan" >&2\nsleep 600 &\nwait'),
  // Starts for as long as the case wants: it gives up once the case writes to the gate beside it.
  gated: script('read line < "$here/gate"\necho "0.3.0 gave up" >&2\nexit 3'),
  // The build itself, which waits in its start for a plan that another program holds.
  build: fs.readFileSync(BIN),
};

let work;
let releases;
before(async () => {
  work = fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "quillmark-update-restart-"));
  releases = await serveReleases(work, RELEASES);
});
after(() => {
  releases?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const button = (driver, text) =>
  waitFor(`the button "${text}"`, async () => (await driver.findElements(By.xpath(`//button[normalize-space()="${text}"]`)))[0], START_MS);
const checkFromSettings = async ({ driver, user }) => {
  await user.click(await button(driver, "Settings"));
  await user.click(await button(driver, "Check for updates"));
};
const updateAndRestart = async ({ driver, user }) => user.click(await button(driver, "Update and restart"));
const OFFER = "Quillmark 0.3.0 is available";

/** The toasts titled `title` now. */
const toastsTitled = (driver, title) =>
  driver.executeScript(
    `return [...document.querySelectorAll(".qlm-toast")].filter((t) => t.querySelector(".qlm-toast-title")?.textContent.trim() === arguments[0]);`,
    title,
  );

/** Dismisses every toast titled `title`, as the user does with its close button, until none is left. */
async function dismissToasts({ driver, user }, title) {
  for (let toast; (toast = (await toastsTitled(driver, title))[0]); ) {
    await user.click(await toast.findElement(By.css("[aria-label='Dismiss']")));
    // A toast that has left the page is no longer known to the driver either.
    const gone = () =>
      driver.executeScript("return !arguments[0].isConnected", toast).catch((error) => {
        if (error.name === "StaleElementReferenceError") return true;
        throw error;
      });
    await waitFor(`the toast "${title}" to go`, gone);
  }
}

const inode = (file) => fs.statSync(file).ino;
const keptBeside = (copy) => path.join(path.dirname(copy), ".quillmark.previous");

/**
 * A window of a new installed copy that is offered the release `name`: the copy, the window, its
 * process, what the copy's file is now, and what to say when a wait fails.
 */
async function installed(name, env = {}) {
  releases.publish("0.3.0", name);
  const copy = installedCopy(work);
  const running = await startInstalled(copy, { ...releases.env, ...env });
  // Found before the update: once its file is replaced, the process runs a file with no name.
  const pid = await windowProcess(running);
  return { copy, running, pid, ino: inode(copy), report: () => programReport(running, copy) };
}

/** The processes still running of the session a script release started, if it got to start. */
const leftOfScript = (copy) => {
  const file = `${path.dirname(copy)}.new-pid`;
  return fs.existsSync(file) ? sessionProcesses(Number(fs.readFileSync(file, "utf8"))) : [];
};

describe("a release that cannot start", () => {
  const cannotStart = "The new process ended with exit status 4 before it had started";
  const cases = [
    {
      name: "ends at once",
      release: "broken",
      title: "The update didn't install",
      said: [`${cannotStart}: 0.3.0 needs a newer desktop`],
      putBack: true,
    },
    {
      // Its last line is in the answer when it had written it as the wait ran out.
      name: "hangs past the restart's wait",
      release: "hung",
      env: { QUILLMARK_TEST_RESTART_WAIT_MS: "3000" },
      title: "The update didn't install",
      said: ["The new process did not start within 3 seconds: 0.3.0 waits for its plan", "The new process did not start within 3 seconds"],
      putBack: true,
    },
    {
      name: "takes away the executable to put back",
      release: "unkeeping",
      title: "The update is installed but doesn't start",
      said: [`Could not put the previous version back: No such file or directory. ${cannotStart}: 0.3.0 tidied its folder`],
      putBack: false,
    },
  ];
  for (const c of cases) {
    test(`${c.name}: the window says so, and the next start runs the previous version, which offers the update again`, async () => {
      const { copy, running, pid, ino, report } = await installed(c.release, c.env);
      try {
        await checkFromSettings(running);
        await updateAndRestart(running);
        const said = await reporting(toastDescription(running.driver, c.title, START_MS), report);
        assert.ok(c.said.includes(said), said);
        // Said once the release was stopped, with all it started, and the previous executable back.
        assert.deepEqual(leftOfScript(copy), []);
        assert.equal(inode(copy) === ino, c.putBack, "the previous executable is in place");
        assert.equal(fs.existsSync(keptBeside(copy)), false, "nothing is left beside it");
        assert.ok(isRunning(pid), "the old window stays");
        if (!c.putBack) {
          assert.ok(fs.readFileSync(copy).equals(RELEASES[c.release]), "the release stays, as the window says");
          return;
        }

        running.user.closeWindow();
        await reporting(waitFor("the old process to end", () => !isRunning(pid), START_MS), report);
        const again = await startInstalled(copy, releases.env);
        try {
          assert.equal((await again.invoke("app.version")).value, "0.2.1");
          await checkFromSettings(again);
          assert.equal(await toastDescription(again.driver, "Quillmark 0.3.0 is available", START_MS), "Faster lists");
        } finally {
          await again.stop();
        }
      } finally {
        await running.stop();
      }
    });
  }
});

// The running process's file has then been replaced and put back: the program is still its own
// file, named as before, and the update goes there each time.
describe("Update and restart again after a release that could not start", () => {
  test("the same release is put back again with the same word; one that starts is installed and runs; nothing is left beside the program", async () => {
    const { copy, running, pid, ino, report } = await installed("broken");
    const { driver } = running;
    const folder = path.dirname(copy);
    try {
      // The quiet check's offer, the only one: each press below is on it.
      await button(driver, "Update and restart");
      for (const attempt of [1, 2]) {
        await updateAndRestart(running);
        const said = await reporting(toastDescription(driver, "The update didn't install", START_MS), report);
        assert.equal(said, "The new process ended with exit status 4 before it had started: 0.3.0 needs a newer desktop", `attempt ${attempt}`);
        assert.equal(inode(copy), ino, `attempt ${attempt}: the previous executable is in place`);
        assert.deepEqual(fs.readdirSync(folder), ["quillmark"], `attempt ${attempt}: the folder holds only the program`);
        assert.ok(isRunning(pid), `attempt ${attempt}: the old window stays`);
        assert.deepEqual(leftOfScript(copy), []);
        await dismissToasts(running, "The update didn't install");
      }

      releases.publish("0.3.0", "build");
      await dismissToasts(running, OFFER);
      await checkFromSettings(running);
      await updateAndRestart(running);
      await reporting(waitFor("the old process to end", () => !isRunning(pid), START_MS), report);
      // The program's own file now holds the release, and the process that runs it is the new one.
      assert.notEqual(inode(copy), ino, "the release is installed");
      assert.ok(fs.readFileSync(copy).equals(RELEASES.build), "the release is installed");
      assert.deepEqual(fs.readdirSync(folder), ["quillmark"], "the folder holds only the program");
      const now = programProcesses(copy, running.home);
      assert.equal(now.length, 1, report());
      assert.notEqual(now[0].pid, pid);
      await reporting(
        waitFor("the new window to show", () => programWindows(running).join() === String(now[0].pid), START_MS),
        () => `windows shown: ${programWindows(running).join(", ")}\n${report()}`,
      );
    } finally {
      await running.stop();
    }
  });
});

describe("the old window gone while the new process starts", () => {
  const closeWindow = ({ running, pid }) => running.user.closeWindow("Quillmark", pid);
  const endSession = ({ pid }) => process.kill(pid, "SIGTERM");
  const cases = [
    { name: "a hung start, the window closed", release: "hung", end: closeWindow },
    // The new process has its window up and waits for the plan (10 seconds, then it fails).
    { name: "a slow start of the program itself, the window closed", release: "build", end: closeWindow, holdPlan: true },
    { name: "a hung start, the session ending", release: "hung", end: endSession },
  ];
  for (const c of cases) {
    test(`${c.name}: the new process goes with all it started, nothing comes back, and the previous version is in place`, async () => {
      const window = await installed(c.release);
      const { copy, running, pid, ino, report } = window;
      try {
        const plan = c.holdPlan ? await running.holdWriteLock() : null;
        await checkFromSettings(running);
        await updateAndRestart(running);
        const started = await reporting(waitFor("the new process", () => restartedFrom(pid), START_MS), report);
        c.end(window);
        await reporting(waitFor("the old process to end", () => !isRunning(pid), START_MS), report);
        await plan?.rollback();

        // Stopped as the old window went: nothing of it is left that could come back.
        await reporting(
          waitFor("the new process's session to end", () => sessionProcesses(started).length === 0),
          () => `left: ${sessionProcesses(started).join(", ")}\n${report()}`,
        );
        assert.deepEqual(appProcesses(copy, running.home), []);
        assert.equal(screenColours(running), 1, "no window is shown");
        assert.equal(inode(copy), ino, "the previous executable is in place");
        assert.equal(fs.existsSync(keptBeside(copy)), false, "nothing is left beside it");
      } finally {
        await running.stop();
      }
    });
  }
});

describe("the page while the new process starts", () => {
  const offerAction = (driver) => button(driver, "Update and restart");
  const cases = [
    {
      how: "pressed with the pointer while typing",
      press: async ({ driver, user }) => user.click(await offerAction(driver)),
    },
    {
      how: "pressed by keyboard in the toasts",
      press: async ({ driver, user }) => {
        const action = await offerAction(driver);
        // F6 goes to the toasts, Tab on to the offer's action.
        await user.press("F6", { real: true });
        for (let tabs = 0; !(await driver.executeScript("return document.activeElement === arguments[0]", action)); tabs += 1) {
          assert.ok(tabs < 5, "Tab reaches the offer's action");
          await user.press("Tab", { real: true });
        }
        await user.press("Return", { real: true, to: action });
      },
    },
  ];
  for (const c of cases) {
    test(`${c.how}: it says it is restarting and takes no typing, then is as it was once the restart fails`, async () => {
      const { copy, running, report } = await installed("gated");
      const { driver, user } = running;
      const gate = path.join(path.dirname(copy), "gate");
      execFileSync("mkfifo", [gate]);
      try {
        // The quiet check offers the update a few seconds after the window is up, over the page as
        // the user left it.
        await offerAction(driver);
        const field = await user.type("input[aria-label='New task']", "Call the plumber");
        await c.press(running);

        const dialog = await reporting(user.opened(".restarting-dialog", { what: "the restarting dialog" }), report);
        assert.equal(await dialog.findElement(By.css(".qlm-overlay-title")).getText(), "Restarting Quillmark…");
        assert.ok(await driver.executeScript("return arguments[0].contains(document.activeElement)", dialog), "the dialog holds focus");
        // Keys typed now reach the page, and no field takes them.
        await driver.executeScript(
          "window.__keysHeard = []; document.addEventListener('keydown', (e) => window.__keysHeard.push(e.key), true);",
        );
        await user.typeReal("xyz");
        await waitFor("the keys to reach the page", () => driver.executeScript("return window.__keysHeard.includes('z')"));
        assert.equal(await field.getAttribute("value"), "Call the plumber");
        assert.ok(await driver.executeScript("return arguments[0].isConnected", dialog), "the dialog stays while the start goes on");

        fs.writeFileSync(gate, "give up\n");
        assert.equal(
          await reporting(toastDescription(driver, "The update didn't install", START_MS), report),
          "The new process ended with exit status 3 before it had started: 0.3.0 gave up",
        );
        // Focus is back on the action the restart began from, as the press left it.
        await user.closed(".restarting-dialog", "the restarting dialog");
        const action = await offerAction(driver);
        const focused = (el) => driver.executeScript("return document.activeElement === arguments[0]", el);
        await waitFor("focus back where the user was", () => focused(action));
        await user.type(field, " now");
        await waitFor("the field to take keys again", async () => (await field.getAttribute("value")) === "Call the plumber now");
      } finally {
        await running.stop();
      }
    });
  }
});

// "Update and restart" is a close of the window: the notes whose save failed while another program
// held the plan go out first, and what still cannot be stored is named, with the choice to keep the
// window (nothing is installed) or restart anyway (and lose it).
describe("what the page holds unsaved at Update and restart", () => {
  const TASK = "Renew the lease";
  const NOTES = "Ask for the deposit";
  const notesStored = ({ running }) => running.sql(`SELECT notes FROM tasks WHERE title = '${TASK}'`);

  /** A window of the release that starts (the build), whose notes on TASK failed to save while the plan was held; the hold. */
  async function notesNotSaved() {
    const window = await installed("build");
    // The callers stop the window once they have it: one that fails on its way here is stopped
    // here, or its processes would keep the suite running until its time limit.
    try {
      const { running } = window;
      const { driver, user } = running;
      running.sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('${TASK}', 'today', strftime('%s','now'), strftime('%s','now'))`);
      const row = `.today-list .task-row[aria-label="${TASK}"]`;
      await waitFor("the task on Today", async () => (await driver.findElements(By.css(row))).length > 0);
      const lock = await running.holdWriteLock();
      await user.click(row);
      const sheet = await user.opened(".task-sheet", { what: "the sheet" });
      const notes = await sheet.findElement(By.css("textarea"));
      await user.click(notes, { real: true });
      await user.typeReal(NOTES, { to: notes, what: "the notes" });
      await waitFor("the notes typed", async () => (await notes.getAttribute("value")) === NOTES);
      await user.press("Escape", { real: true, to: notes, what: "the notes" });
      await user.closed(".task-sheet", "the sheet");
      // The save waits out the window's 10 s for the lock, and fails.
      await reporting(toastDescription(driver, "Couldn't save the change", START_MS), window.report);
      return { ...window, lock };
    } catch (error) {
      await window.running.stop();
      throw error;
    }
  }

  /** The dialog once it names what is not stored, after the window's wait for the lock. */
  const named = async ({ running, report }) => {
    const { driver, user } = running;
    await reporting(
      waitFor("the window's wait for the lock", async () => (await driver.findElements(By.css(".closing-dialog"))).length > 0, START_MS),
      report,
    );
    const dialog = await user.opened(".closing-dialog", { what: "the dialog naming what is not stored" });
    assert.equal(await dialog.findElement(By.css(".qlm-overlay-title")).getText(), "Not everything is saved");
    return dialog;
  };

  /** The old process ends, and the new one runs in its place with the previous executable let go. */
  const restarted = async ({ copy, running, pid, report }) => {
    await reporting(waitFor("the old process to end", () => !isRunning(pid), START_MS), report);
    const now = programProcesses(copy, running.home);
    assert.equal(now.length, 1, report());
    assert.equal(fs.existsSync(keptBeside(copy)), false, "the previous executable is let go");
  };

  test("the plan free again: the notes are stored first, then the new version runs", async () => {
    const window = await notesNotSaved();
    try {
      await window.lock.rollback();
      await updateAndRestart(window.running);
      await restarted(window);
      assert.equal(notesStored(window), NOTES);
    } finally {
      await window.running.stop();
    }
  });

  test("the plan still held: named before the restart; kept open, nothing is installed and the page takes typing; restarted anyway, the notes are lost", async () => {
    const window = await notesNotSaved();
    const { copy, running, pid, ino, lock } = window;
    const { driver, user } = running;
    try {
      const field = await user.type("input[aria-label='New task']", "Call the plumber");
      await updateAndRestart(running);
      // From the moment it is asked the page says it is restarting, while it saves, and keys typed
      // meanwhile reach the page and no field.
      await reporting(user.opened(".restarting-dialog", { what: "the restarting dialog" }), window.report);
      await driver.executeScript("window.__keysHeard = []; document.addEventListener('keydown', (e) => window.__keysHeard.push(e.key), true);");
      await user.typeReal("xyz");
      await waitFor("the keys to reach the page", () => driver.executeScript("return window.__keysHeard.includes('z')"));
      assert.equal(await field.getAttribute("value"), "Call the plumber");

      const dialog = await named(window);
      assert.match(await dialog.getText(), new RegExp(`If you restart now, these changes are lost\\.[^]*Notes · ${TASK}[^]*“${NOTES}”`));
      // Kept by keyboard: the dialog opens on its first button.
      const keep = await dialog.findElement(By.xpath(".//button[normalize-space()='Keep window open']"));
      await user.press("Return", { real: true, to: keep, what: "Keep window open" });
      await user.closed(".closing-dialog", "the dialog");
      assert.equal(inode(copy), ino, "nothing is installed");
      assert.deepEqual(
        programProcesses(copy, running.home).map((p) => p.pid),
        [pid],
      );
      await user.type(field, " now");
      await waitFor("the field to take keys again", async () => (await field.getAttribute("value")) === "Call the plumber now");

      await updateAndRestart(running);
      await user.click(await (await named(window)).findElement(By.xpath(".//button[normalize-space()='Restart anyway']")));
      // The button went with the list: focus stays in the dialog, which says it is restarting.
      const restarting = await user.opened(".restarting-dialog", { what: "the restarting dialog" });
      await waitFor("focus in the dialog", () => driver.executeScript("return arguments[0].contains(document.activeElement)", restarting));
      // The new process waits for the plan at its start: it is free from now on.
      await lock.rollback();
      await restarted(window);
      assert.equal(notesStored(window), "");
    } finally {
      await running.stop();
    }
  });
});
