// Closing the window loses nothing typed: the window manager's close, as users close it, with text in
// the task sheet's fields, saves that failed while another process held the plan's write lock past
// the window's wait, writes still on their way, failed entries (edited or not) and a routine dialog.
// What the fields hold goes out and is waited for before the program ends with status 0; what the
// plan still cannot store, or a date typed in part, keeps the window open and is named there, after
// one wait for the lock however many fields wait; a close asked again tries again. Each case ends
// its window, so each has one of its own, and a failed save takes the window's whole wait for the
// lock: tests/e2e/CMakeLists.txt runs the table in eleven parts side by side
// (QUILLMARK_CLOSING_PART=1 to 11; unset, one run takes all of it). The fifth is the desktop
// session's end: a signal to the program; the sixth to eighth, what the user is not doing (the
// eighth also where focus goes back); the ninth to eleventh, the changes that are no typed text,
// and "Close anyway".
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { afterEach, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { isRunning, listenOnLoopback, realInput, startDesktop, waitFor, windowColours } from "./harness.mjs";

const PART = process.env.QUILLMARK_CLOSING_PART;

let desktop = null;
// The assistant's relay of a case that asks it, on loopback.
let relay = null;
afterEach(async () => {
  await desktop?.stop();
  desktop = null;
  relay?.closeAllConnections();
  relay?.close();
  relay = null;
});

/** A window of the case's own with a task on Today; the window's exit status is kept. */
async function openWindow(titles, env = {}) {
  desktop = await startDesktop({ exitStatus: true, env });
  await desktop.pageReady();
  for (const title of titles)
    desktop.sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('${title}', 'today', strftime('%s','now'), strftime('%s','now'))`);
  await waitFor("the tasks on Today", () =>
    desktop.driver.executeScript(
      "return arguments[0].every((t) => [...document.querySelectorAll('.today-list .task-row')].some((r) => r.getAttribute('aria-label') === t))",
      titles,
    ),
  );
  return desktop;
}

const column = (title, name) => desktop.sql(`SELECT ${name} FROM tasks WHERE title = '${title}'`);
const find = (css) => waitFor(css, async () => (await desktop.driver.findElements(By.css(css)))[0]);

async function openSheet(title) {
  await desktop.user.click(await find(`.today-list .task-row[aria-label="${title}"]`));
  return desktop.user.opened(".task-sheet", { what: "the sheet" });
}

async function closeSheet() {
  await desktop.user.press(Key.ESCAPE);
  await desktop.user.closed(".task-sheet", "the sheet");
}

/**
 * Keys through the X server into a field the user clicked, and on once the field shows them, as a
 * user sees what they typed before they go on (the engine hands the page typed keys one by one,
 * behind the window's own events on a busy machine). With `enter`, Enter sends it.
 */
async function typeInto(field, text, { enter = false } = {}) {
  await desktop.user.click(field, { real: true });
  const typing = { to: field, real: true, what: "the field" };
  await desktop.user.press("End", typing);
  await desktop.user.typeReal(text, typing);
  const shows = (done) => desktop.driver.executeScript("return arguments[0].value", field).then(done);
  await waitFor(`"${text}" in the field`, () => shows((value) => value.endsWith(text)), 30000);
  if (enter) await desktop.user.press("Return", typing);
}

/** The shown overlay titled `title` (the closing dialog's two steps); its text. */
const dialogTitled = (title) =>
  waitFor(
    `the dialog "${title}"`,
    () =>
      desktop.driver.executeScript(
        "return [...document.querySelectorAll('.closing-dialog')].find((d) => d.querySelector('.qlm-overlay-title')?.textContent === arguments[0])?.textContent ?? false",
        title,
      ),
    60000,
  );

const closeByWindowManager = () => desktop.user.closeWindow();
const endsWithZero = async () => assert.equal(await desktop.ended(60000), 0);

/** An input's value as the page holds it. */
const valueOf = (field) => desktop.driver.executeScript("return arguments[0].value", field);

// The window runs in UTC: a due day is stored as 17:00 UTC on it.
const THEIRS = Date.UTC(2031, 0, 6, 17) / 1000;

const CASES = [
  // Typed and never left: the close is the first way out of the field.
  ...[
    { name: "a title typed with no Enter is stored", task: "Call the bank", field: ".task-title-input input", text: " at nine", stored: ["Call the bank at nine", "count(*)", "1"] },
    { name: "notes typed with no Tab are stored", task: "Renew the lease", field: "textarea", text: "Ask for the deposit", stored: ["Renew the lease", "notes", "Ask for the deposit"] },
  ].map(({ name, task, field, text, stored: [row, of, value] }) => ({
    part: 1,
    name,
    async run() {
      await openWindow([task]);
      const sheet = await openSheet(task);
      await typeInto(await sheet.findElement(By.css(field)), text);
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column(row, of), value);
    },
  })),
  {
    part: 1,
    name: "a title shown Not saved after its save failed goes out once the plan is free",
    async run() {
      await openWindow(["Call the bank"]);
      const lock = await desktop.holdWriteLock();
      const sheet = await openSheet("Call the bank");
      const title = await sheet.findElement(By.css(".task-title-input input"));
      await typeInto(title, " at nine", { enter: true });
      // The save waits out the window's 10 s for the lock, and fails.
      const field = () => title.findElement(By.xpath("ancestor::*[contains(@class,'qlm-field')]")).getText();
      await waitFor("the title marked", async () => (await field()).includes("Not saved."), 60000);
      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column("Call the bank at nine", "count(*)"), "1");
    },
  },
  {
    part: 2,
    name: "notes whose save failed after their sheet closed, waiting for their retry, go out once the plan is free",
    async run() {
      await openWindow(["Renew the lease"]);
      const lock = await desktop.holdWriteLock();
      const sheet = await openSheet("Renew the lease");
      await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the deposit");
      await closeSheet();
      await waitFor(
        "the failure told",
        () => desktop.driver.executeScript("return [...document.querySelectorAll('.qlm-toast-title')].some((t) => t.textContent === \"Couldn't save the change\")"),
        60000,
      );
      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column("Renew the lease", "notes"), "Ask for the deposit");
    },
  },
  {
    part: 2,
    name: "a quick add that failed, back in its field and held apart, goes out once the plan is free",
    async run() {
      await openWindow(["Call the bank"]);
      const lock = await desktop.holdWriteLock();
      const field = await find('input[aria-label="New task"]');
      const value = () => desktop.driver.executeScript("return arguments[0].value", field);
      // Sent once its text has left the field: the first add, failing meanwhile, may already
      // stand in the field the second has just left.
      for (const title of ["Buy stamps", "Post the forms"]) {
        await typeInto(field, title, { enter: true });
        await waitFor(`"${title}" sent`, async () => (await value()) !== title, 30000).catch(async (error) => {
          throw new Error(`${error.message}; the field holds "${await value()}"`);
        });
      }
      // Each waits out the window's 10 s for the lock in turn, and fails: one back into the empty
      // field, the other held apart beside it (which one, the machine's pace decides).
      const kept = () =>
        desktop.driver.executeScript(
          "return [arguments[0].value, ...[...document.querySelectorAll('.qlm-held-note')].map((n) => n.textContent)]",
          field,
        );
      const both = [
        ["Buy stamps", "“Post the forms” wasn't saved."],
        ["Post the forms", "“Buy stamps” wasn't saved."],
      ].map(String);
      await waitFor("the failed adds", async () => both.includes(String(await kept())), 60000);
      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(desktop.sql("SELECT group_concat(title, '|') FROM (SELECT title FROM tasks WHERE title IN ('Buy stamps', 'Post the forms') ORDER BY title)"), "Buy stamps|Post the forms");
    },
  },
  {
    part: 3,
    name: "a title saved by Enter that the plan keeps locked past its wait: the window stays and names it; kept open and closed again once free, it is stored",
    async run() {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      const lock = await desktop.holdWriteLock();
      await typeInto(await sheet.findElement(By.css(".task-title-input input")), " at nine", { enter: true });
      closeByWindowManager();
      assert.match(await dialogTitled("Saving your changes"), /The window closes once they're stored\./);
      const listed = await dialogTitled("Not everything is saved");
      assert.match(listed, /Title · Call the bank/);
      assert.match(listed, /“Call the bank at nine”/);
      assert.equal(isRunning(desktop.pid), true);
      await lock.rollback();
      await desktop.user.click(await findButton("Keep window open"));
      await desktop.user.closed(".closing-dialog", "the closing dialog");
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column("Call the bank at nine", "count(*)"), "1");
    },
  },
  // Parts of a date typed that make no date yet, with the stored Due untouched or changed by
  // another process meanwhile: nothing can be stored, so the window stays and names the field;
  // kept open, focus is back in it with the parts, and the rest typed stores the user's date.
  ...[
    { name: "a Due typed in part", theirs: null },
    { name: "a Due typed in part over another process's change", theirs: THEIRS },
  ].map(({ name, theirs }) => ({
    part: 1,
    name: `${name} is named by the close, which stores nothing; kept open, it is finished in its field`,
    async run() {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      const due = await sheet.findElement(By.xpath(".//label[normalize-space()='Due']/following-sibling::input"));
      await desktop.driver.executeScript("arguments[0].focus()", due);
      const typing = { to: due, what: "Due", real: true };
      await desktop.user.typeReal("12/24", typing);
      const parts = () => desktop.driver.executeScript("return arguments[0].validity.badInput", due);
      await waitFor("the parts in the field", parts, 30000);
      if (theirs !== null) {
        desktop.sql(`UPDATE tasks SET due_at = ${theirs} WHERE title = 'Call the bank'`);
        const note = () => due.findElement(By.xpath("ancestor::*[contains(@class,'qlm-field')]")).getText();
        await waitFor("the note under the field", async () => (await note()).includes("Changed elsewhere"), 30000);
      }
      closeByWindowManager();
      const listed = await dialogTitled("Not everything is saved");
      assert.match(listed, /Due · Call the bank/);
      assert.match(listed, /Typed in part/);
      assert.equal(isRunning(desktop.pid), true);
      assert.equal(column("Call the bank", "due_at"), theirs === null ? "" : String(theirs));

      await desktop.user.click(await findButton("Keep window open"));
      await desktop.user.closed(".closing-dialog", "the closing dialog");
      await waitFor("focus back in Due", () => desktop.driver.executeScript("return document.activeElement === arguments[0]", due));
      assert.equal(await parts(), true);
      // Focus given back starts at the field's first part: the whole date, committed by Enter.
      await desktop.user.typeReal("12/24/2030", typing);
      await desktop.user.press("Return", typing);
      const mine = String(Date.UTC(2030, 11, 24, 17) / 1000);
      await waitFor("the user's date stored", () => column("Call the bank", "due_at") === mine, 30000);
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column("Call the bank", "due_at"), mine);
    },
  })),
  // A quick add, the Board's add, a quick note and an update that failed on the lock and came back
  // into the field, then edited there: still the user's sent entry, which the close sends as the
  // field holds it once the plan is free.
  ...[
    { part: 2, name: "Today's quick add", field: 'input[aria-label="New task"]', stored: "SELECT count(*) FROM tasks WHERE title = 'Buy stamps x'" },
    { part: 2, name: "the Board's add", page: "Board", field: 'input[aria-label="Add a task"]', stored: "SELECT count(*) FROM tasks WHERE title = 'Buy stamps x'" },
    { part: 3, name: "a quick note", page: "Notes", field: 'input[aria-label="New quick note"]', stored: "SELECT count(*) FROM quick_notes WHERE body = 'Buy stamps x'" },
    { part: 3, name: "an update", sheet: true, field: 'input[aria-label="Add an update"]', stored: "SELECT count(*) FROM task_comments WHERE body = 'Buy stamps x'" },
  ].map(({ part, name, page, sheet, field: css, stored }) => ({
    part,
    name: `${name} that failed, came back into its field and was edited there is sent as edited`,
    async run() {
      await openWindow(["Call the bank"]);
      if (page) await goTo(page);
      if (sheet) await openSheet("Call the bank");
      const field = await find(css);
      const lock = await desktop.holdWriteLock();
      await typeInto(field, "Buy stamps", { enter: true });
      await waitFor("the entry sent", async () => (await valueOf(field)) !== "Buy stamps", 30000);
      // It waits out the window's 10 s for the lock, fails and comes back into the empty field.
      await waitFor("the entry back in its field", async () => (await valueOf(field)) === "Buy stamps", 60000);
      await lock.rollback();
      await typeInto(field, " x");
      closeByWindowManager();
      await endsWithZero();
      assert.equal(desktop.sql(stored), "1");
      assert.equal(desktop.sql(stored.replace("'Buy stamps x'", "'Buy stamps'")), "0");
    },
  })),
  {
    part: 4,
    name: "with the plan locked, three fields unsaved are named after one wait; closed again while still locked they are named again, and once it is free all are stored",
    async run() {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      const lock = await desktop.holdWriteLock();
      const title = await sheet.findElement(By.css(".task-title-input input"));
      await typeInto(title, " at nine", { enter: true });
      const titleField = () => title.findElement(By.xpath("ancestor::*[contains(@class,'qlm-field')]")).getText();
      await waitFor("the title marked", async () => (await titleField()).includes("Not saved."), 60000);
      // The project is left for the notes: its save waits for the lock as the window is closed.
      await typeInto(await sheet.findElement(By.css('input[placeholder="Client, area or project"]')), "Home");
      await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the deposit");
      const asked = Date.now();
      closeByWindowManager();
      let listed = await dialogTitled("Not everything is saved");
      const took = Date.now() - asked;
      // Each write waiting out the plan's 10 s in turn, three fields took 30 s; one wait is 10 s.
      assert.ok(took < 20000, `named after ${took} ms`);
      for (const [where, text] of [["Title", "Call the bank at nine"], ["Project", "Home"], ["Notes", "Ask for the deposit"]]) {
        assert.match(listed, new RegExp(`${where} · Call the bank`));
        assert.match(listed, new RegExp(`“${text}”`));
      }

      // Closed again with the plan still locked: tried again, and named again.
      closeByWindowManager();
      await dialogTitled("Saving your changes");
      listed = await dialogTitled("Not everything is saved");
      assert.match(listed, /Notes · Call the bank/);
      assert.equal(isRunning(desktop.pid), true);

      // Closed again once the plan is free: everything is stored and the window goes.
      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(desktop.sql("SELECT title || '|' || project || '|' || notes FROM tasks"), "Call the bank at nine|Home|Ask for the deposit");
    },
  },
  {
    part: 1,
    name: "a routine whose save is on its way is waited for",
    async run() {
      await openWindow([]);
      await goTo("Routines");
      await desktop.user.click(await findButton("New routine"));
      const dialog = await desktop.user.opened(".qlm-dialog", { what: "the routine dialog" });
      await desktop.user.type(await dialog.findElement(By.css("input")), "Stretch");
      const lock = await desktop.holdWriteLock();
      await desktop.user.click(await dialog.findElement(By.xpath(".//button[normalize-space()='Add routine']")));
      closeByWindowManager();
      await dialogTitled("Saving your changes");
      await lock.release();
      await endsWithZero();
      assert.equal(desktop.sql("SELECT count(*) FROM routines WHERE title = 'Stretch'"), "1");
    },
  },
  {
    part: 3,
    name: "a routine whose save failed, its dialog open again, goes out once the plan is free",
    async run() {
      await openWindow([]);
      await goTo("Routines");
      await desktop.user.click(await findButton("New routine"));
      const dialog = await desktop.user.opened(".qlm-dialog", { what: "the routine dialog" });
      await desktop.user.type(await dialog.findElement(By.css("input")), "Stretch");
      const lock = await desktop.holdWriteLock();
      await desktop.user.click(await dialog.findElement(By.xpath(".//button[normalize-space()='Add routine']")));
      await waitFor(
        "the failure's toast",
        () => desktop.driver.executeScript("return [...document.querySelectorAll('.qlm-toast-title')].some((t) => t.textContent === \"Couldn't save the routine\")"),
        60000,
      );
      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(desktop.sql("SELECT count(*) FROM routines WHERE title = 'Stretch'"), "1");
    },
  },
];

const findButton = (text) => waitFor(text, async () => (await desktop.driver.findElements(By.xpath(`//button[normalize-space()='${text}']`)))[0]);
const goTo = async (label) =>
  desktop.user.click(await waitFor(`the ${label} page button`, async () => (await desktop.driver.findElements(By.xpath(`//nav//button[span[normalize-space()='${label}']]`)))[0]));

for (const c of CASES) test(c.name, { skip: PART !== undefined && String(c.part) !== PART }, () => c.run());

// The desktop session's end (logout, shutdown, a kill): SIGTERM, SIGINT or SIGHUP to the program is a
// close with nobody to ask. What the fields and failed entries hold is stored as at the user's
// close, with no dialog, and the program ends with status 0 within the bound, also while another
// process holds the plan's write lock the whole time, with nothing stored before harmed.
const SESSION_BOUND_MS = 5000;
// What a busy machine adds to the bound: the program's end seen through /proc, one look a tenth of
// a second, and its timer's turn on a loaded event loop.
const SEEN_WITHIN_MS = SESSION_BOUND_MS + 2000;
// Well under the bound: an end that waited for it would not come within this.
const AT_ONCE_MS = 3000;

/** Sends `signal` to the program; its exit status once it has ended, and how long that took. */
async function signalled(signal, timeoutMs = SEEN_WITHIN_MS) {
  const from = Date.now();
  process.kill(desktop.pid, signal);
  const { status, at } = await desktop.end(timeoutMs);
  return { status, ms: at - from };
}

const plainPlan = () => desktop.sql("PRAGMA integrity_check");

/** The sheet open on "Call the bank" with " at nine" typed into its title, another process holding the plan's write lock. */
async function titleTypedUnderLock() {
  await openWindow(["Call the bank"]);
  const sheet = await openSheet("Call the bank");
  const lock = await desktop.holdWriteLock();
  const title = await sheet.findElement(By.css(".task-title-input input"));
  await typeInto(title, " at nine");
  return { lock, title };
}

const SIGNAL_CASES = [
  ...[
    { signal: "SIGTERM", field: ".task-title-input input", text: " at nine", stored: ["Call the bank at nine", "count(*)", "1"] },
    { signal: "SIGINT", field: "textarea", text: "Ask for the deposit", stored: ["Call the bank", "notes", "Ask for the deposit"] },
  ].map(({ signal, field, text, stored: [row, of, value] }) => ({
    name: `${signal}: ${field === "textarea" ? "notes typed and not left are" : "a title typed and not left is"} stored, and the program ends with status 0`,
    async run() {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      await typeInto(await sheet.findElement(By.css(field)), text);
      const { status, ms } = await signalled(signal);
      assert.deepEqual({ status, within: ms <= SEEN_WITHIN_MS }, { status: 0, within: true }, `ended after ${ms} ms`);
      assert.equal(column(row, of), value);
    },
  })),
  {
    name: "SIGHUP: a quick add that failed on the lock, back in its field, and a title typed are stored once the plan is free",
    async run() {
      await openWindow(["Call the bank"]);
      const lock = await desktop.holdWriteLock();
      const add = await find('input[aria-label="New task"]');
      await typeInto(add, "Buy stamps", { enter: true });
      // The add waits out the window's 10 s for the lock, fails, and comes back into its field.
      await waitFor(
        "the add back in its field, failed",
        async () => (await desktop.driver.executeScript("return arguments[0].value", add)) === "Buy stamps" && (await desktop.driver.executeScript("return document.querySelector('.qlm-toast-title') !== null")),
        60000,
      );
      await lock.rollback();
      const sheet = await openSheet("Call the bank");
      await typeInto(await sheet.findElement(By.css(".task-title-input input")), " at nine");
      const { status, ms } = await signalled("SIGHUP");
      assert.deepEqual({ status, within: ms <= SEEN_WITHIN_MS }, { status: 0, within: true }, `ended after ${ms} ms`);
      assert.equal(column("Call the bank at nine", "count(*)"), "1");
      assert.equal(column("Buy stamps", "count(*)"), "1");
    },
  },
  {
    name: "SIGTERM with another process holding the plan's write lock throughout: the program ends within the bound with status 0, and the plan is intact",
    async run() {
      const { lock } = await titleTypedUnderLock();
      const { status, ms } = await signalled("SIGTERM");
      await lock.rollback();
      assert.deepEqual({ status, within: ms <= SEEN_WITHIN_MS }, { status: 0, within: true }, `ended after ${ms} ms`);
      assert.equal(plainPlan(), "ok");
      assert.equal(column("Call the bank", "count(*)"), "1");
    },
  },
  {
    name: "a second signal while the first waits for the plan ends the program at once, with status 0",
    async run() {
      const { lock, title } = await titleTypedUnderLock();
      process.kill(desktop.pid, "SIGTERM");
      // The page has taken the first: it leaves the field to save what it holds.
      await waitFor("the page to save", () => desktop.driver.executeScript("return document.activeElement !== arguments[0]", title));
      const { status, ms } = await signalled("SIGINT", AT_ONCE_MS);
      await lock.rollback();
      assert.equal(status, 0, `ended after ${ms} ms`);
      assert.equal(plainPlan(), "ok");
    },
  },
].map((c) => ({ ...c, part: 5 }));

for (const c of SIGNAL_CASES) test(c.name, { skip: PART !== undefined && String(c.part) !== PART }, () => c.run());

// What the user is not doing never holds the close: another process holding the plan's write lock,
// or the assistant's answer still on its way. The plan takes its writes one at a time and each
// waits out its 10 s for the lock, so fields left one after another before the close would each
// add theirs; the close names what is not stored once the first has failed.
const NAMED_WITHIN_MS = 12000;
// A message waiting for its answer is named at once: waited for, it took the relay's 40 s. The
// session's end does not wait for it: waited for, it took the whole 5 s bound; at once is well
// under it, with what a busy machine adds to the program's end and to seeing it through /proc.
const AT_ONCE_NAMED_MS = 1000;
const ENDED_AT_ONCE_MS = 3000;

/** A relay on loopback that takes the assistant's requests and never answers; resolves with what it has heard. */
async function silentRelay() {
  const heard = [];
  relay = http.createServer((req) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => heard.push(JSON.parse(body).message));
  });
  await listenOnLoopback(relay);
  return { heard, env: { BRINVEL_API_BASE_URL: `http://127.0.0.1:${relay.address().port}` } };
}

/** "Plan my week" asked from Ask AI, its answer never coming. */
async function askedUnanswered() {
  const { heard, env } = await silentRelay();
  await openWindow([], env);
  await desktop.user.click(await findButton("Ask AI"));
  const sheet = await desktop.user.opened(".ask-sheet", { what: "the assistant" });
  await typeInto(await sheet.findElement(By.css("textarea")), "Plan my week");
  await desktop.user.press("Control_L+Return", { real: true, to: await sheet.findElement(By.css("textarea")), what: "the prompt" });
  await waitFor("the relay to hear the message", () => heard.includes("Plan my week"), 30000);
}

/**
 * Watches the page hear the close and its dialog name what is not stored; resolves with what reads
 * how long the page took from one to the other, by its own clock: the window's part of a close,
 * which a look from here would lengthen by its own pace on a busy machine.
 */
async function closeTimer() {
  await desktop.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const named = () => [...document.querySelectorAll(".closing-dialog .qlm-overlay-title")].some((t) => t.textContent === "Not everything is saved");
    new MutationObserver((_, watch) => {
      if (!named()) return;
      window.__namedAt = Date.now();
      watch.disconnect();
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    // Heard after the page's own listener, which was there first.
    const handler = window.__qmTest.callback(() => (window.__heardAt ??= Date.now()));
    window.__qmTest.invoke("event.listen", { event: "close-requested", target: { kind: "Any" }, handler }).then(done, done);`);
  return () => waitFor("the moment it was named", () => desktop.driver.executeScript("return window.__namedAt !== undefined && window.__namedAt - window.__heardAt"));
}

/** The closing dialog's items as the user reads them, one text each. */
const listedItems = () =>
  desktop.driver.executeScript("return [...document.querySelectorAll('.closing-dialog .closing-unsaved li')].map((li) => [...li.children].map((c) => c.textContent).join(' '))");

const HELD_CASES = [
  {
    part: 6,
    name: "three fields whose saves failed on the locked plan, and the notes left for an update sent just before the close: named together after one wait; the update, still on its way, leaves the list once the plan is let go, and closed again, each is stored once",
    async run() {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      const lock = await desktop.holdWriteLock();
      const update = await sheet.findElement(By.css('input[aria-label="Add an update"]'));
      // Each field left sends its save, which waits out the plan's 10 s for the lock and fails. Its
      // mark then moves what stands below the field, where a click aimed before would land
      // elsewhere: the case goes on below a field once it is marked, as a user clicks what they
      // see. The update's text waits in its field, sent only by Enter.
      const marked = (field, what) =>
        waitFor(
          `${what} marked`,
          async () => (await field.findElement(By.xpath("ancestor::*[contains(@class,'qlm-field')]")).getText()).includes("Not saved."),
          60000,
        );
      const title = await sheet.findElement(By.css(".task-title-input input"));
      await typeInto(title, " at nine");
      await typeInto(update, "Asked for the form");
      await marked(title, "the title");
      const project = await sheet.findElement(By.css('input[placeholder="Client, area or project"]'));
      await typeInto(project, "Home");
      const due = await sheet.findElement(By.xpath(".//label[normalize-space()='Due']/following-sibling::input"));
      // Focus given to the field starts at its first part, the month.
      await desktop.driver.executeScript("arguments[0].focus()", due);
      await desktop.user.typeReal("12/24/2030", { to: due, what: "Due", real: true });
      await waitFor("the day in Due", () => desktop.driver.executeScript("return arguments[0].value === '2030-12-24'", due), 30000);
      await marked(project, "the project");
      await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the deposit");
      await marked(due, "Due");
      // The case holds a save on its way as the close names what is not stored: the notes, left
      // for the update, and the update sent by Enter go out back to back, just before the close.
      // The plan takes its writes one at a time, so the update still waits behind the notes' save
      // when that fails and the close names them.
      const timer = await closeTimer();
      await desktop.user.click(update, { real: true });
      await desktop.user.press("Return", { to: update, what: "the update", real: true });
      closeByWindowManager();
      const listed = await dialogTitled("Not everything is saved");
      // Let go at once: the update's own wait for the lock began as the close named them.
      await lock.rollback();
      const took = await timer();
      assert.ok(took < NAMED_WITHIN_MS, `named after ${took} ms`);
      for (const [where, text] of [
        ["Title · Call the bank", "Call the bank at nine"],
        ["Project · Call the bank", "Home"],
        ["Due · Call the bank", "Dec 24, 2030"],
        ["Update on “Call the bank”", "Asked for the form"],
        ["Notes · Call the bank", "Ask for the deposit"],
      ])
        assert.ok(listed.includes(where) && listed.includes(`“${text}”`), `${where} “${text}” in ${listed}`);
      assert.equal(isRunning(desktop.pid), true);

      // The update gets through and leaves the list; what failed stays. Closed again, the rest is
      // stored.
      const left = await waitFor("the update to leave the list", async () => {
        const items = await listedItems();
        return !items.some((item) => item.includes("Asked for the form")) && items;
      }, 30000);
      assert.ok(left.some((item) => item.includes("Title · Call the bank")), left.join(" | "));
      closeByWindowManager();
      await endsWithZero();
      assert.equal(
        desktop.sql("SELECT title || '|' || project || '|' || due_at || '|' || notes FROM tasks"),
        `Call the bank at nine|Home|${Date.UTC(2030, 11, 24, 17) / 1000}|Ask for the deposit`,
      );
      assert.equal(desktop.sql("SELECT group_concat(body, '|') FROM task_comments"), "Asked for the form");
    },
  },
  {
    part: 8,
    name: "notes typed in a task another process deletes are named by the task's title, also when the close is asked again",
    async run() {
      await openWindow(["Call the bank"]);
      await desktop.listen("close-requested");
      const sheet = await openSheet("Call the bank");
      await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the deposit");
      desktop.sql("DELETE FROM tasks WHERE title = 'Call the bank'");
      await waitFor("the task gone from Today", async () => (await desktop.driver.findElements(By.css('.today-list .task-row[aria-label="Call the bank"]'))).length === 0, 30000);
      const named = ["Notes · Call the bank “Ask for the deposit” That task no longer exists."];
      closeByWindowManager();
      await dialogTitled("Not everything is saved");
      assert.deepEqual(await listedItems(), named);

      // The page takes the request before this suite's own listener hears it: once that has, and
      // the page stands still, the list is the one the request left.
      closeByWindowManager();
      await waitFor("the close asked again", async () => (await desktop.events()).length === 2, 30000);
      await desktop.user.settled();
      assert.deepEqual(await listedItems(), named);
      assert.equal(isRunning(desktop.pid), true);
    },
  },
  {
    part: 7,
    name: "a message to the assistant whose answer is on its way is named at once as not answered",
    async run() {
      await askedUnanswered();
      const timer = await closeTimer();
      closeByWindowManager();
      await dialogTitled("Not everything is saved");
      const took = await timer();
      assert.deepEqual(await listedItems(), ["Message to Quillmark AI · Not answered “Plan my week”"]);
      assert.ok(took < AT_ONCE_NAMED_MS, `named after ${took} ms`);
    },
  },
  {
    part: 7,
    name: "SIGTERM while a message to the assistant waits for its answer ends the program at once, with status 0",
    async run() {
      await askedUnanswered();
      const { status, ms } = await signalled("SIGTERM");
      assert.deepEqual({ status, within: ms < ENDED_AT_ONCE_MS }, { status: 0, within: true }, `ended after ${ms} ms`);
    },
  },
];

for (const c of HELD_CASES) test(c.name, { skip: PART !== undefined && String(c.part) !== PART }, () => c.run());

// Focus given back to the field the close names, the sheet's notes, once the window was made
// shorter under the dialog and the notes stand below the sheet's visible part: after a key it is
// brought into view, as little as it takes; after a click nothing moves under the pointer. The
// eighth part.
/** The focused field's box: inside the window, and inside the visible part of the box it scrolls in. */
const focusedInView = () =>
  desktop.driver.executeScript(`
    const field = document.activeElement;
    let box = field.parentElement;
    while (!(/auto|scroll/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight)) box = box.parentElement;
    const r = field.getBoundingClientRect();
    const top = box.getBoundingClientRect().top + box.clientTop;
    return { field: field.tagName, inWindow: r.top >= 0 && r.bottom <= innerHeight, inBox: r.top >= top && r.bottom <= top + box.clientHeight, scrolled: box.scrollTop };`);

for (const { by, shown } of [
  { by: "Enter", shown: true },
  { by: "a click", shown: false },
])
  test(
    `kept open by ${by}, focus is back in the notes the close names, ${shown ? "brought into view in the sheet" : "and nothing scrolls"}`,
    { skip: PART !== undefined && PART !== "8" },
    async () => {
      await openWindow(["Call the bank"]);
      const sheet = await openSheet("Call the bank");
      const lock = await desktop.holdWriteLock();
      await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the deposit");
      closeByWindowManager();
      await dialogTitled("Not everything is saved");
      assert.deepEqual(await listedItems(), ["Notes · Call the bank “Ask for the deposit”"]);
      const { driver } = desktop;
      await driver.manage().window().setRect({ width: 1200, height: 620 });
      await waitFor("the shorter window", async () => (await driver.executeScript("return innerHeight")) <= 620);
      await desktop.user.settled();
      const notesShown = () => driver.executeScript("const r = document.querySelector('.task-sheet textarea').getBoundingClientRect(); return r.bottom <= innerHeight");
      assert.equal(await notesShown(), false, "the notes still shown in the shorter window");

      const keep = await findButton("Keep window open");
      if (by === "Enter") await desktop.user.press("Return", { real: true, to: keep, what: "Keep window open" });
      else await desktop.user.click(keep, { real: true });
      await desktop.user.closed(".closing-dialog", "the closing dialog");
      await waitFor("focus back in the notes", () => driver.executeScript("return document.activeElement === document.querySelector('.task-sheet textarea')"));
      const at = await focusedInView();
      if (shown) assert.deepEqual({ ...at, scrolled: at.scrolled > 0 }, { field: "TEXTAREA", inWindow: true, inBox: true, scrolled: true });
      else assert.deepEqual(at, { field: "TEXTAREA", inWindow: false, inBox: false, scrolled: 0 });

      await lock.rollback();
      closeByWindowManager();
      await endsWithZero();
      assert.equal(column("Call the bank", "notes"), "Ask for the deposit");
    },
  );

// Every change the plan has not taken is named by the close, not only typed text: a timer paused,
// a status set, a task moved, added or deleted while another process holds the plan's write lock.
// The page goes on showing what the plan holds; the close names the change after the one wait;
// kept open and closed again once the lock is let go, the close sends it, and it is stored once.
// "Close anyway" drops what is queued: the program ends at once, and nothing it named is stored
// after the window has gone. The ninth to eleventh parts.
const shots = path.join(process.cwd(), "closing");

/** The tasks on Today, with a this-week task and a timer that has run for ten minutes. */
async function plannedWindow() {
  await openWindow(["Call the bank", "Book the venue", "Renew the lease", "Post the forms"]);
  desktop.sql("UPDATE tasks SET bucket = 'this_week' WHERE title = 'Renew the lease'");
  desktop.sql("UPDATE tasks SET timer_started_at = strftime('%s','now') - 600 WHERE title = 'Call the bank'");
  await waitFor("the timer running and the later task listed", () =>
    desktop.driver.executeScript(
      "return document.querySelector('.focus-card') !== null && [...document.querySelectorAll('details.fold')].some((f) => f.textContent.includes('Later this week'))",
    ),
  );
}

const inSheet = async (text) => desktop.user.click(await find(`.task-sheet`).then((sheet) => sheet.findElement(By.xpath(`.//button[normalize-space()='${text}']`))));
// Each change: how the user makes it, what the page shows meanwhile (a script that is true while
// it shows what the plan holds), how the close names it, and what the plan holds of it (a query)
// once stored and before.
const CHANGES = {
  timer: {
    async make() {
      await desktop.user.click(await find(".focus-card").then((card) => card.findElement(By.xpath(".//button[normalize-space()='Pause']"))));
    },
    // As the plan holds it: the timer runs on.
    shows: "return document.querySelector(\".focus-card[aria-label='Working on Call the bank']\") !== null",
    named: "Timer · Call the bank Paused",
    stored: "SELECT (timer_started_at IS NULL) || '|' || (tracked_seconds >= 600) || '|' || (SELECT count(*) FROM time_entries) FROM tasks WHERE title = 'Call the bank'",
    once: "1|1|1",
    unstored: "0|0|0",
  },
  status: {
    async make() {
      await openSheet("Book the venue");
      await desktop.user.click(await find("[aria-label='Status']").then((group) => group.findElement(By.xpath(".//button[normalize-space()='Done']"))));
    },
    shows: "return document.querySelector(\"[aria-label='Status'] button[aria-pressed='true']\")?.textContent === 'To do'",
    named: "Status · Book the venue Done",
    stored: "SELECT status || '|' || (SELECT count(*) FROM plan_activity WHERE summary = 'Moved “Book the venue” to Done') FROM tasks WHERE title = 'Book the venue'",
    once: "done|1",
    unstored: "todo|0",
  },
  moved: {
    async make() {
      await desktop.user.click(await find("details.fold:has(.task-row[aria-label='Renew the lease']) summary"));
      await desktop.user.click(await find(".task-row[aria-label='Renew the lease'] button"));
    },
    shows: "return document.querySelector(\".today-list .task-row[aria-label='Renew the lease']\") === null",
    named: "When · Renew the lease Today",
    stored: "SELECT bucket FROM tasks WHERE title = 'Renew the lease'",
    once: "today",
    unstored: "this_week",
  },
  added: {
    async make() {
      await typeInto(await find('input[aria-label="New task"]'), "Buy stamps", { enter: true });
    },
    shows: "return document.querySelector(\".task-row[aria-label='Buy stamps']\") === null",
    named: "New task “Buy stamps”",
    stored: "SELECT count(*) FROM tasks WHERE title = 'Buy stamps'",
    once: "1",
    unstored: "0",
  },
  deleted: {
    async make() {
      await openSheet("Post the forms");
      await inSheet("Delete task");
      await desktop.user.closed(".task-sheet", "the sheet");
    },
    shows: "return document.querySelector(\".task-row[aria-label='Post the forms']\") !== null",
    named: "Task · Post the forms Deleted",
    stored: "SELECT (SELECT count(*) FROM tasks WHERE title = 'Post the forms') || '|' || (SELECT count(*) FROM plan_activity WHERE summary = 'Deleted “Post the forms”')",
    once: "0|1",
    unstored: "1|0",
  },
};

const UNSTORED_CASES = [
  { part: 9, change: "timer", what: "a running timer paused" },
  { part: 9, change: "status", what: "a status set" },
  { part: 10, change: "moved", what: "a task moved to Today" },
  { part: 10, change: "added", what: "a task added" },
  { part: 11, change: "deleted", what: "a task deleted" },
].map(({ part, change, what }) => ({
  part,
  name: `${what} while another process holds the plan: the page shows what the plan holds, the close names it after the one wait; kept open, let go and closed again, it is stored once`,
  async run() {
    const { make, shows, named, stored, once, unstored } = CHANGES[change];
    await plannedWindow();
    const lock = await desktop.holdWriteLock();
    await make();
    const timer = await closeTimer();
    closeByWindowManager();
    await dialogTitled("Not everything is saved");
    const took = await timer();
    assert.ok(took < NAMED_WITHIN_MS, `named after ${took} ms`);
    assert.deepEqual(await listedItems(), [named]);
    // Named once its write failed on the lock: the page shows what the plan holds.
    assert.equal(await desktop.driver.executeScript(shows), true, "the page shows what the plan holds");
    assert.equal(desktop.sql(stored), unstored);

    await desktop.user.click(await findButton("Keep window open"));
    await desktop.user.closed(".closing-dialog", "the closing dialog");
    await lock.rollback();
    closeByWindowManager();
    await endsWithZero();
    assert.equal(desktop.sql(stored), once);
  },
}));

for (const c of UNSTORED_CASES) test(c.name, { skip: PART !== undefined && String(c.part) !== PART }, () => c.run());

/** The window at `width` by 820, in `mode`, as the screen shows it: closing/<name>-<width>-<mode>.png. */
async function captureLooks(name) {
  fs.mkdirSync(shots, { recursive: true });
  const { driver } = desktop;
  for (const width of [1200, 860]) {
    await driver.manage().window().setRect({ width, height: 820 });
    await waitFor("the window's width", async () => (await driver.executeScript("return innerWidth")) <= width);
    for (const mode of ["light", "dark"]) {
      await driver.executeScript("document.documentElement.setAttribute('data-mode', arguments[0])", mode);
      await desktop.user.settled();
      // The dialog's buttons stand in the window, however long the list.
      const inView = await driver.executeScript(
        "return [...document.querySelectorAll('.closing-dialog .qlm-overlay-footer button')].every((b) => { const r = b.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })",
      );
      assert.equal(inView, true, `the dialog's buttons in view at ${width} px, ${mode}`);
      await windowColours(desktop, path.join(shots, `${name}-${width}-${mode}.png`));
    }
  }
}

test(
  "Close anyway with five changes and three texts queued behind another process's lock: the program ends at once, and none of them is stored once the lock is let go",
  { skip: PART !== undefined && PART !== "11" },
  async () => {
    await plannedWindow();
    const lock = await desktop.holdWriteLock();
    await desktop.user.click(await find(".focus-card .focus-title"));
    const sheet = await desktop.user.opened(".task-sheet", { what: "the sheet" });
    await typeInto(await sheet.findElement(By.css(".task-title-input input")), " at nine");
    await typeInto(await sheet.findElement(By.css('input[placeholder="Client, area or project"]')), "Home");
    await typeInto(await sheet.findElement(By.css("textarea")), "Ask for the manager");
    await closeSheet();
    await CHANGES.timer.make();
    await CHANGES.status.make();
    await closeSheet();
    for (const change of ["deleted", "added", "moved"]) await CHANGES[change].make();
    closeByWindowManager();
    await dialogTitled("Not everything is saved");
    const listed = await listedItems();
    for (const item of [
      "Title · Call the bank “Call the bank at nine”",
      "Project · Call the bank “Home”",
      "Notes · Call the bank “Ask for the manager”",
      "Timer · Call the bank Paused",
      ...["status", "deleted", "added", "moved"].map((change) => CHANGES[change].named),
    ])
      assert.ok(listed.includes(item), `${item} in ${listed.join(" / ")}`);
    await captureLooks("close-anyway");

    // Clicked the moment it can take the click, as the time runs from there.
    const point = await desktop.user.screenPoint(await findButton("Close anyway"));
    const from = Date.now();
    realInput(desktop, "click", ...point);
    const { status, at } = await desktop.end(30000);
    assert.deepEqual({ status, within: at - from <= 2000 }, { status: 0, within: true }, `ended ${at - from} ms after the click`);

    await lock.rollback();
    for (const { stored, unstored } of Object.values(CHANGES)) assert.equal(desktop.sql(stored), unstored, stored);
    assert.equal(desktop.sql("SELECT title || '|' || project || '|' || notes FROM tasks WHERE id = 1"), "Call the bank||");
  },
);
