// Routines in the real window: a routine saved through the page for today's weekday puts one task on
// Today and in the database file at once, and a reload lists that one task again, not a second.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { startDesktop, waitFor } from "./harness.mjs";

let desktop;
const sql = (statement) => desktop.sql(statement);

before(async () => {
  desktop = await startDesktop();
  await desktop.pageReady();
});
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
