// The task sheet in the real window: a task opened from Today, changed in the sheet, and the
// changes and an attached file found in the database file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startDesktop, waitFor } from "./harness.mjs";

let desktop;
let database;
// The file the canned open dialog picks; it exists, so the sheet shows it as attached.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-attach-"));
const picked = path.join(folder, "site plan.pdf");
const sql = (statement) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 10000", database, statement], { encoding: "utf8" }).trim();

before(async () => {
  fs.writeFileSync(picked, "%PDF-1.4\n");
  desktop = await startDesktop({ dialogAnswers: [[picked]] });
  database = path.join(desktop.dataDir, "quillmark.sqlite");
  await desktop.pageReady();
});
after(async () => {
  if (desktop) await desktop.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

test("a task opened from Today takes its new title, status and file into the database", async () => {
  const { driver } = desktop;
  const id = sql(
    "INSERT INTO tasks (title, bucket, created_at, updated_at) " +
      "VALUES ('Order the survey', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id",
  );
  const row = await waitFor(
    "the task on Today",
    async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Order the survey"]')))[0],
    10000,
  );
  await row.click();
  const sheet = await waitFor("the sheet", async () => (await driver.findElements(By.css(".task-sheet[data-open]")))[0]);

  const title = await sheet.findElement(By.css(".task-title-input input"));
  await waitFor("the title in the sheet", async () => (await title.getAttribute("value")) === "Order the survey");
  // Selecting all and typing over it go as two calls: in one, the typing is lost.
  await title.sendKeys(Key.chord(Key.CONTROL, "a"));
  await title.sendKeys("Order the site survey", Key.ENTER);
  await waitFor("the new title in the database", () => sql(`SELECT title FROM tasks WHERE id = ${id}`) === "Order the site survey");

  const waiting = await sheet.findElement(By.xpath(".//*[@role='group'][@aria-label='Status']//button[normalize-space()='Waiting']"));
  await waiting.click();
  await waitFor("the new status in the database", () => sql(`SELECT status FROM tasks WHERE id = ${id}`) === "waiting");
  await waitFor("the pressed pill", async () => (await waiting.getAttribute("aria-pressed")) === "true");

  await sheet.findElement(By.xpath(".//button[normalize-space()='Attach files']")).click();
  await waitFor("the attached file's row", () => sql(`SELECT count(*) FROM task_files WHERE task_id = ${id}`) === "1");
  assert.equal(sql(`SELECT path || '|' || name FROM task_files WHERE task_id = ${id}`), `${picked}|site plan.pdf`);
  const line = await waitFor("the file in the sheet", async () => (await sheet.findElements(By.css(".task-file")))[0]);
  // Read from the page: the driver's visible text leaves out a line cut with an ellipsis.
  assert.equal(await line.findElement(By.css(".ellipsis")).getAttribute("textContent"), "site plan.pdf");
  assert.match(await line.findElement(By.css(".small")).getText(), /^Attached Today, /);
  assert.equal(await line.getAttribute("class"), "task-file");
});
