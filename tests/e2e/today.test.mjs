// Today in the real window: a task the database holds shows on the page, and marking it done there
// changes its row in the database file.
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

test("Today lists a task from the database, and marking it done there changes its row", async () => {
  const { driver, user } = desktop;
  // Written by another connection, as the protocol server would: the page hears of it through
  // plan-updated and lists the tasks again.
  const id = sql(
    "INSERT INTO tasks (title, bucket, priority, created_at, updated_at) " +
      "VALUES ('Water the office plants', 'today', 'high', strftime('%s','now'), strftime('%s','now')) RETURNING id",
  );
  const row = await waitFor(
    "the task on Today",
    async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Water the office plants"]')))[0],
    10000,
  );
  assert.equal(await row.findElement(By.css(".qlm-chip")).getText(), "High");
  assert.equal(await driver.findElement(By.css(".today-head p")).getText(), "1 task left");

  await user.click(await row.findElement(By.css('button[aria-label="Mark “Water the office plants” done"]')));
  await waitFor("the done row in the database", () => sql(`SELECT status FROM tasks WHERE id = ${id}`) === "done", 10000);
  const completed = Number(sql(`SELECT completed_at FROM tasks WHERE id = ${id}`));
  assert.ok(Math.abs(completed - Date.now() / 1000) < 60, `completed_at ${completed}`);
  await waitFor("the row to leave the list", async () => (await driver.findElements(By.css(".today-list .task-row"))).length === 0);
  assert.equal(await driver.findElement(By.css(".today-head p")).getText(), "All done · 1 done");
});
