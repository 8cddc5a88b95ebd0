// Closing the window loses nothing typed: the window manager's close, as users close it, with text in
// the task sheet's fields, saves that failed while another process held the plan's write lock past
// the window's wait, writes still on their way, failed quick adds and a routine dialog. What the
// fields hold goes out and is waited for before the program ends with status 0; what the plan
// still cannot store keeps the window open and is named there. Each case ends its window, so each
// has one of its own, and a failed save takes the window's whole wait for the lock: tests/e2e/
// CMakeLists.txt runs the table in three parts side by side (QUILLMARK_CLOSING_PART=1, 2 or 3;
// unset, one run takes all of it).
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { isRunning, startDesktop, waitFor } from "./harness.mjs";

const PART = process.env.QUILLMARK_CLOSING_PART;

let desktop = null;
afterEach(async () => {
  await desktop?.stop();
  desktop = null;
});

/** A window of the case's own with a task on Today; the window's exit status is kept. */
async function openWindow(titles) {
  desktop = await startDesktop({ exitStatus: true });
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
