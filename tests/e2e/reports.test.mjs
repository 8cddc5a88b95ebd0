// Reports in the real window: the week's report shows what the database holds, its bars are painted
// upright, "Save as file" writes the Markdown where the (canned) save dialog points, and a bar
// reached by Tab wears the focus ring.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { screenUntil, toastDescription, startDesktop, waitFor, windowColours } from "./harness.mjs";

let desktop;
let database;
let savedTo;
const sql = (statement) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 10000", database, statement], { encoding: "utf8" }).trim();

// The suite's window runs in UTC: this week began on Monday at midnight UTC.
const now = Math.floor(Date.now() / 1000);
const monday = (() => {
  const today = new Date(now * 1000);
  return Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate() - ((today.getUTCDay() + 6) % 7)) / 1000;
})();

before(async () => {
  const dir = fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "quillmark-report-"));
  savedTo = path.join(dir, "week.md");
  desktop = await startDesktop({ dialogAnswers: [[savedTo]] });
  database = path.join(desktop.dataDir, "quillmark.sqlite");
  await desktop.pageReady();
  // Written by another connection before the view opens: a task done this week with an hour and a
  // half tracked on Monday morning, and an open task past its due time.
  const done = sql(
    "INSERT INTO tasks (title, project, status, created_at, updated_at, completed_at) " +
      `VALUES ('Plant the tulips', 'Garden', 'done', ${now}, ${now}, ${now}) RETURNING id`,
  );
  sql(`INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (${done}, ${monday + 9 * 3600}, ${monday + 10.5 * 3600})`);
  sql(`INSERT INTO tasks (title, created_at, updated_at, due_at) VALUES ('Pay the water bill', ${now}, ${now}, ${now - 3600})`);
});
afterEach(() => desktop?.user.reset());
after(async () => {
  if (desktop) await desktop.stop();
  if (savedTo) fs.rmSync(path.dirname(savedTo), { recursive: true, force: true });
});

test("the week's report shows the database's done task and tracked time, and saves as Markdown", async () => {
  const { driver, user } = desktop;
  await user.click(await driver.findElement(By.xpath("//nav//button[.//*[text()='Reports']]")));
  // Each card's label, figure and hint, and each row's title and time or project.
  const texts = (selector) =>
    driver.executeScript(
      `return [...document.querySelectorAll(arguments[0])].map((e) => [...e.children].map((c) => c.textContent).filter(Boolean));`,
      selector,
    );
  await waitFor("the key figures", async () => (await driver.findElements(By.css(".ws-kpi"))).length === 4);
  assert.deepEqual(await texts(".ws-kpi"), [
    ["Done", "1"],
    ["Time tracked", "1h 30m"],
    ["Added", "2"],
    ["Busiest day", "Monday", "1h 30m"],
  ]);
  assert.deepEqual(await texts(".report-task"), [["Plant the tulips", "1h 30m"], ["Pay the water bill"]]);

  // What the screen shows: Monday's bar filled from its foot to its top, Tuesday's empty.
  const points = await driver.executeScript(`
    const hex = (css) => css.match(/\\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
    document.querySelector(".day-bars").scrollIntoView({ block: "center" });
    const tracks = [...document.querySelectorAll(".day-bar-track")].map((t) => t.getBoundingClientRect());
    const at = (r, y) => [Math.round(r.left + r.width / 2), Math.round(y)];
    return { card: hex(getComputedStyle(document.querySelector(".day-bars").closest(".panel")).backgroundColor),
             points: [...at(tracks[0], tracks[0].top + 4), ...at(tracks[0], tracks[0].bottom - 4), ...at(tracks[1], tracks[1].top + 4)] };`);
  const [mondayTop, mondayFoot, tuesdayTop] = await screenUntil(
    "the bars painted",
    () => windowColours(desktop, "reports.png", points.points),
    ([top, foot, tuesday]) => top === foot && top !== points.card && tuesday === points.card,
  );
  assert.equal(mondayTop, mondayFoot);
  assert.notEqual(mondayTop, points.card);
  assert.equal(tuesdayTop, points.card);

  await driver.executeScript("window.scrollTo(0, 0)");
  const label = await driver.findElement(By.css(".report-title")).getText();
  const sunday = new Date((monday + 6 * 86400) * 1000);
  assert.match(label, new RegExp(`^\\w{3} \\d{1,2} – .*\\b${sunday.getUTCDate()}, ${sunday.getUTCFullYear()}$`));
  await user.click(await driver.findElement(By.xpath("//button[normalize-space()='Save as file']")));
  assert.equal(await toastDescription(driver, "Report saved"), savedTo);
  assert.equal(
    fs.readFileSync(savedTo, "utf8"),
    [
      `# Week of ${label}`,
      "",
      "**Done:** 1 · **Time tracked:** 1h 30m · **Added:** 2",
      "",
      "## Time by project",
      "",
      "- Garden: 1h 30m",
      "",
      "## Done",
      "",
      "### Garden",
      "",
      "- Plant the tulips (1h 30m)",
      "",
      "## Still open and overdue",
      "",
      "- Pay the water bill",
      "",
    ].join("\n"),
  );
});

test("Tab reaches Monday's bar, which wears the focus ring round itself and its label", async () => {
  const { driver, user } = desktop;
  await driver.executeScript("window.scrollTo(0, 0); document.activeElement.blur()");
  // Tab by Tab from the top of the page, as far as a page of controls goes.
  const onBar = () => driver.executeScript("return document.activeElement.classList.contains('day-bar')");
  for (let tab = 0; tab < 80 && !(await onBar()); tab += 1) await user.press(Key.TAB);
  assert.equal(await onBar(), true, "Tab never reached Monday's bar");
  // The ring runs 2 px outside the bar: a point on it under the label shows the focus colour.
  const { style, ring, point } = await driver.executeScript(`
    const bar = document.activeElement;
    bar.scrollIntoView({ block: "center" });
    const r = bar.getBoundingClientRect();
    const hex = (css) => css.match(/\\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
    const { outlineStyle, outlineColor } = getComputedStyle(bar);
    return { style: outlineStyle, ring: hex(outlineColor), point: [Math.round(r.left + r.width / 2), Math.floor(r.bottom + 2.5)] };`);
  const [shown] = await screenUntil("the ring painted", () => windowColours(desktop, "reports-focus.png", [point]), ([colour]) => colour === ring);
  assert.deepEqual([style, shown], ["solid", ring]);
});
