// Routines in the real window: a routine saved through the page for today's weekday puts one task on
// Today and in the database file at once, and a reload lists that one task again, not a second; a
// save that fails while the dialog was closed brings the dialog back with what the user typed.
import assert from "node:assert/strict";
import { after, afterEach, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startDesktop, toastDescription, waitFor } from "./harness.mjs";

let desktop;
const sql = (statement) => desktop.sql(statement);

before(async () => {
  desktop = await startDesktop();
  await desktop.pageReady();
});
afterEach(() => desktop?.user.reset());
after(async () => desktop && (await desktop.stop()));

const TITLE = "Stretch at the desk";

/** The first element the locator finds, once there is one. */
const find = (what, locator) => waitFor(what, async () => (await desktop.driver.findElements(locator))[0], 10000);
const button = (text) => By.xpath(`//button[normalize-space()='${text}']`);
// A sidebar button by its label; Today's also shows its count.
const pageButton = (label) => By.xpath(`//nav//button[span[normalize-space()='${label}']]`);
// Counted in the page: elements that leave the page mid-search would make a driver's handle stale.
const count = (selector) => desktop.driver.executeScript("return document.querySelectorAll(arguments[0]).length", selector);
const todayRows = () => count(`.today-list .task-row[aria-label="${TITLE}"]`);

test("a routine saved for today's weekday puts its task on Today once, also after a reload", async () => {
  const { driver, user } = desktop;
  await user.click(await find("the Routines page button", pageButton("Routines")));
  await user.click(await find("the New routine button", button("New routine")));

  const dialog = await user.opened(".qlm-dialog", { what: "the routine dialog" });
  await user.type(await dialog.findElement(By.css("input")), TITLE);
  // Today's weekday alone, as the page's clock has it; the window runs in the same zone as its
  // native side.
  await user.click(await dialog.findElement(button("Weekly")));
  await waitFor("one day pressed", async () => (await count('.day-picker button[aria-pressed="true"]')) === 1);
  await user.click(await dialog.findElement(button("Add routine")));
  await user.closed(".qlm-dialog", "the dialog");

  const routine = sql(`SELECT id || ' ' || days || ' ' || last_run_on FROM routines WHERE title = '${TITLE}'`);
  const [routineId, days, lastRun] = routine.split(" ");
  assert.equal(days, String(new Date().getUTCDay()));
  assert.equal(lastRun, new Date().toISOString().slice(0, 10));
  const tasks = () => sql(`SELECT routine_id || ' ' || bucket || ' ' || status FROM tasks WHERE title = '${TITLE}'`);
  assert.equal(tasks(), `${routineId} today todo`);

  await user.click(await find("the Today page button", pageButton("Today")));
  await waitFor("the routine's task on Today", async () => (await todayRows()) === 1);

  await driver.navigate().refresh();
  await desktop.pageReady();
  await find("Today's list after the reload", By.css(".today-list"));
  await waitFor("the routine's task on Today after the reload", async () => (await todayRows()) === 1);
  assert.equal(tasks(), `${routineId} today todo`);
});

// The save waits out the window's 10 s for a write lock another process holds, and fails: however
// the dialog was closed meanwhile, it comes back with the user's copy, not a fresh one.
test("a save that fails after the dialog was closed by Escape, Cancel or the scrim brings the dialog back with what was typed", async () => {
  const { driver, user } = desktop;
  await user.click(await find("the Routines page button", pageButton("Routines")));
  const closings = [
    ["Escape", () => user.press(Key.ESCAPE)],
    ["Cancel", async () => user.click(await find("Cancel", button("Cancel")))],
    // The scrim at the window's top left corner, clear of the dialog in its middle.
    ["the scrim", () => user.click([20, 20])],
  ];
  for (const [how, close] of closings) {
    const title = `Stretch, closed by ${how}`;
    await user.click(await find("the New routine button", button("New routine")));
    let dialog = await user.opened(".qlm-dialog", { what: "the routine dialog" });
    await user.type(await dialog.findElement(By.css("input")), title);
    const lock = await desktop.holdWriteLock();
    try {
      await user.click(await dialog.findElement(button("Add routine")));
      await close();
      await user.closed(".qlm-dialog", `the dialog closed by ${how}`);
      // Back once the save has waited out the lock and failed, with the failure told.
      await waitFor(`the dialog back after the save closed by ${how} failed`, async () => (await count(".qlm-dialog")) === 1, 60000);
      assert.equal(await toastDescription(driver, "Couldn't save the routine"), "database is locked", how);
      dialog = await user.opened(".qlm-dialog", { what: "the routine dialog back" });
      assert.equal(await dialog.findElement(By.css("input")).getAttribute("value"), title, how);
      assert.equal(sql(`SELECT count(*) FROM routines WHERE title = '${title}'`), "0", how);
    } finally {
      await lock.rollback();
    }
    // Let go of this time: Cancel drops the copy.
    await user.click(await find("Cancel", button("Cancel")));
    await user.closed(".qlm-dialog", "the dialog");
  }
});
