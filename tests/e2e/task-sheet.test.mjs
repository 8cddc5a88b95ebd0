// The task sheet in the real window: a task opened from Today, changed in the sheet, and the
// changes and an attached file found in the database file; a title typed while an outside assistant
// changes it through `quillmark --mcp`.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { By, Key } from "selenium-webdriver";
import { BIN, startDesktop, waitFor } from "./harness.mjs";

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
afterEach(() => desktop?.user.reset());
after(async () => {
  if (desktop) await desktop.stop();
  fs.rmSync(folder, { recursive: true, force: true });
});

test("a task opened from Today takes its new title, status and file into the database", async () => {
  const { driver, user } = desktop;
  const id = sql(
    "INSERT INTO tasks (title, bucket, created_at, updated_at) " +
      "VALUES ('Order the survey', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id",
  );
  const row = await waitFor(
    "the task on Today",
    async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Order the survey"]')))[0],
    10000,
  );
  await user.click(row);
  const sheet = await user.opened(".task-sheet");

  const title = await sheet.findElement(By.css(".task-title-input input"));
  await waitFor("the title in the sheet", async () => (await title.getAttribute("value")) === "Order the survey");
  // Selecting all and typing over it go as two calls: in one, the typing is lost.
  await user.type(title, Key.chord(Key.CONTROL, "a"));
  await user.type(title, "Order the site survey", Key.ENTER);
  await waitFor("the new title in the database", () => sql(`SELECT title FROM tasks WHERE id = ${id}`) === "Order the site survey");

  const waiting = await sheet.findElement(By.xpath(".//*[@role='group'][@aria-label='Status']//button[normalize-space()='Waiting']"));
  await user.click(waiting);
  await waitFor("the new status in the database", () => sql(`SELECT status FROM tasks WHERE id = ${id}`) === "waiting");
  await waitFor("the pressed pill", async () => (await waiting.getAttribute("aria-pressed")) === "true");

  await user.click(await sheet.findElement(By.xpath(".//button[normalize-space()='Attach files']")));
  await waitFor("the attached file's row", () => sql(`SELECT count(*) FROM task_files WHERE task_id = ${id}`) === "1");
  assert.equal(sql(`SELECT path || '|' || name FROM task_files WHERE task_id = ${id}`), `${picked}|site plan.pdf`);
  const line = await waitFor("the file in the sheet", async () => (await sheet.findElements(By.css(".task-file")))[0]);
  // Read from the page: the driver's visible text leaves out a line cut with an ellipsis.
  assert.equal(await line.findElement(By.css(".ellipsis")).getAttribute("textContent"), "site plan.pdf");
  assert.match(await line.findElement(By.css(".small")).getText(), /^Attached Today, /);
  assert.equal(await line.getAttribute("class"), "task-file");
});

// WebKit's scrolling, not Chromium's: the page behind the sheet holds still, its drawn scroll bar
// keeps its place, and once the sheet is gone the same wheel and the same drag scroll the page.
test("the page behind the open sheet stays put under the wheel, the scroll keys and its scroll bar", async () => {
  const { driver, user } = desktop;
  const values = Array.from({ length: 30 }, (_, i) => `('Filler ${i + 1}', 'today', strftime('%s','now'), strftime('%s','now'))`);
  sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ${values.join(", ")}`);
  const row = await waitFor(
    "the fillers on Today",
    async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Filler 1"]')))[0],
    10000,
  );
  const page = () =>
    driver.executeScript(
      `const root = document.documentElement;
       return { top: document.scrollingElement.scrollTop, width: root.clientWidth, styles: (root.getAttribute("style") ?? "") + (document.body.getAttribute("style") ?? "") };`,
    );
  const frames = () =>
    driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)));");
  const { width } = await page();
  await driver.executeScript("document.scrollingElement.scrollTo(0, 40)");
  // Clicked where it stands, so that the page is not scrolled to it first.
  await user.click(row, { scroll: false });
  const sheet = await user.opened(".task-sheet");
  assert.equal((await page()).top, 40);
  // The drawn scroll bar's thumb, pressed at its middle and pulled down.
  const dragBar = async () => {
    const y = await driver.executeScript(
      `const s = document.scrollingElement;
       return Math.round(((s.scrollTop + s.clientHeight / 2) / s.scrollHeight) * s.clientHeight);`,
    );
    await user.drag([width + 5, y], { x: 0, y: 200 });
  };
  // Counts the wheel turns that reach the page, so that a turn the driver dropped fails its case.
  await driver.executeScript("window.__wheels = 0; document.addEventListener('wheel', () => window.__wheels++, true)");
  const wheels = () => driver.executeScript("return window.__wheels");
  const pill = await sheet.findElement(By.xpath(".//*[@role='group'][@aria-label='Status']//button[normalize-space()='Waiting']"));
  // Points in the window: the sheet covers its right side.
  const cases = [
    ["the wheel over the page behind", "wheel", () => user.wheel([200, 400], 0, 600)],
    ["the wheel over the sheet, past its end", "wheel", () => user.wheel(sheet, 0, 5000, { offset: { x: 40, y: 300 } })],
    ["PageDown on a button", "key", () => user.press(Key.PAGE_DOWN, { to: pill, what: "the Waiting pill" })],
    ["End on a button", "key", () => user.press(Key.END, { to: pill, what: "the Waiting pill" })],
    ["the down arrow on a button", "key", () => user.press(Key.ARROW_DOWN, { to: pill, what: "the Waiting pill" })],
    ["a drag of the scroll bar", "drag", dragBar],
  ];
  await driver.executeScript("arguments[0].focus()", pill);
  for (const [name, kind, act] of cases) {
    const turned = await wheels();
    await act();
    await frames();
    if (kind === "wheel") assert.ok((await wheels()) > turned, `${name}: the turn did not reach the page`);
    assert.deepEqual(await page(), { top: 40, width, styles: "" }, name);
  }

  await user.press(Key.ESCAPE);
  await user.closed(".task-sheet", "the sheet");
  // Focus goes back to the row, which brings it into view.
  await waitFor("focus back on the row", () => driver.executeScript("return document.activeElement?.getAttribute('aria-label') === 'Filler 1'"), 5000);
  await frames();
  await driver.executeScript("document.scrollingElement.scrollTo(0, 40)");
  await user.press(Key.PAGE_DOWN);
  await waitFor("the page scrolled by PageDown", async () => (await page()).top > 40, 5000);
  await driver.executeScript("document.scrollingElement.scrollTo(0, 40)");
  await dragBar();
  await waitFor("the page scrolled by the drag", async () => (await page()).top > 40, 5000);
  // The engine keeps a wheel gesture whose first turn was cancelled going to nothing for a while,
  // so for the wheel it is enough that the turn is no longer cancelled.
  await driver.executeScript("window.__cancelled = []; window.addEventListener('wheel', (e) => window.__cancelled.push(e.defaultPrevented))");
  await user.wheel([500, 300], 0, 600);
  await frames();
  assert.deepEqual(await driver.executeScript("return window.__cancelled"), [false]);
});

// The sheet stands at the window's edge, inside the page's scroll bar: a bar that came while it was
// open (its timer started, the "Working on" card grew a Today that had just fitted) moved the
// sheet and its close button by the bar's width, and so would one that went as the page shrank.
test("the open sheet and its close button keep their place when the page behind grows past the window or shrinks into it", async () => {
  const { driver, user } = desktop;
  const rows = () => driver.executeScript("return document.querySelectorAll('.today-list .task-row').length");
  const add = (count) => {
    const values = Array.from({ length: count }, (_, i) => `('Fit ${i + 1}', 'today', strftime('%s','now'), strftime('%s','now'))`);
    sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ${values.join(", ")}`);
  };
  sql("PRAGMA foreign_keys = ON; DELETE FROM tasks");
  add(2);
  await waitFor("the two rows alone on Today", async () => (await rows()) === 2, 10000);
  // As many more rows as the window has room for, measured from the two.
  const room = await driver.executeScript(
    `const [a, b] = [...document.querySelectorAll('.today-list .task-row')].map((r) => r.getBoundingClientRect().top);
     const bottom = document.querySelector('.ws-content').getBoundingClientRect().bottom;
     return Math.floor((document.scrollingElement.clientHeight - bottom) / (b - a));`,
  );
  if (room > 0) add(room);
  await waitFor("Today filled", async () => (await rows()) === 2 + room, 10000);
  const bar = () => driver.executeScript("return innerWidth - document.documentElement.clientWidth");
  assert.equal(await bar(), 0, "Today does not fit the window");

  const open = async () => {
    await user.click(".today-list .task-row");
    const sheet = await user.opened(".task-sheet");
    const closeButton = await sheet.findElement(By.css(".qlm-overlay-close"));
    const place = async () => ({ sheet: (await user.rect(sheet)).x, close: (await user.rect(closeButton)).x });
    return { sheet, place, before: await place() };
  };
  const close = async () => {
    await user.press(Key.ESCAPE);
    await user.closed(".task-sheet", "the sheet");
  };
  const twoFrames = () => driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));");

  let { sheet, place, before } = await open();
  await user.click(await sheet.findElement(By.xpath(".//*[@role='group'][@aria-label='Status']//button[normalize-space()='In progress']")));
  await waitFor("the page behind past the window", () =>
    driver.executeScript("return document.querySelector('.focus-card') !== null && document.scrollingElement.scrollHeight > innerHeight"),
  );
  await twoFrames();
  assert.deepEqual(await place(), before);

  // Once the sheet has gone, the page shows the scroll bar it now needs.
  await close();
  await waitFor("the page's scroll bar", async () => (await bar()) > 0, 5000);

  // The other way: the bar stays while every other task goes from behind the sheet.
  ({ sheet, place, before } = await open());
  const kept = await sheet.findElement(By.css(".task-title-input input")).getAttribute("value");
  sql(`DELETE FROM tasks WHERE title <> '${kept}'`);
  await waitFor("the page behind within the window", () =>
    driver.executeScript("return document.scrollingElement.scrollHeight <= innerHeight"),
  );
  await twoFrames();
  assert.deepEqual(await place(), before);
  await close();
  await waitFor("no scroll bar", async () => (await bar()) === 0, 5000);
});

// Another process changes the very title being typed: the typing stays, keys typed after the change
// go on from it, a note under the field says what the other process stored, and Enter stores the
// user's title. The official client drives the protocol server on the window's database file.
test("a title typed while `quillmark --mcp` changes it keeps the typing, says so, and stores the user's title", async () => {
  const { driver, user } = desktop;
  sql("PRAGMA foreign_keys = ON; DELETE FROM tasks");
  const id = Number(
    sql("INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('Book the hall', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id"),
  );
  const assistant = new Client({ name: "quillmark-e2e", version: "1.0.0" });
  await assistant.connect(
    new StdioClientTransport({
      command: BIN,
      args: ["--mcp"],
      env: { HOME: desktop.home, XDG_DATA_HOME: desktop.env.XDG_DATA_HOME, TZ: "UTC" },
      stderr: "ignore",
    }),
  );
  try {
    const row = await waitFor("the task on Today", async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Book the hall"]')))[0], 10000);
    await user.click(row);
    const sheet = await user.opened(".task-sheet");
    const title = await sheet.findElement(By.css(".task-title-input input"));
    await user.click(title, { real: true, offset: { x: -8 } });
    const typing = { to: title, what: "the title", real: true };
    await user.press("End", typing);
    await user.typeReal(" for the party", typing);
    await waitFor("the typing", async () => (await title.getAttribute("value")) === "Book the hall for the party", 5000);

    const changed = await assistant.callTool({ name: "update_task", arguments: { id, title: "Changed elsewhere" } });
    assert.notEqual(changed.isError, true, JSON.stringify(changed.content));
    const field = () => driver.executeScript("return arguments[0].closest('.qlm-field').textContent", title);
    await waitFor("the note under the title", async () => (await field()).includes("Changed elsewhere to “Changed elsewhere”."), 10000);
    await user.typeReal(" 2", typing);
    await waitFor("the typing on", async () => (await title.getAttribute("value")) === "Book the hall for the party 2", 5000);
    assert.equal(sql(`SELECT title FROM tasks WHERE id = ${id}`), "Changed elsewhere");

    await user.press("Return", typing);
    await waitFor("the user's title in the database", () => sql(`SELECT title FROM tasks WHERE id = ${id}`) === "Book the hall for the party 2", 10000);
    await waitFor("the note gone", async () => !(await field()).includes("Changed elsewhere"), 5000);
    assert.equal(await title.getAttribute("value"), "Book the hall for the party 2");
  } finally {
    await assistant.close();
  }
});

// A title the plan refuses (none at all) is told once, by one toast and the mark under the field,
// and is never sent again: not as the sheet closes, whose title then stays the stored one.
test("a blank title is told once, is not sent again as the sheet closes, and the sheet opened again shows the stored title", async () => {
  const { driver, user } = desktop;
  sql("PRAGMA foreign_keys = ON; DELETE FROM tasks");
  sql("INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('Book the hall', 'today', strftime('%s','now'), strftime('%s','now'))");
  const row = () => waitFor("the task on Today", async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Book the hall"]')))[0], 10000);
  await user.click(await row());
  let sheet = await user.opened(".task-sheet");
  const title = await sheet.findElement(By.css(".task-title-input input"));
  await user.type(title, Key.chord(Key.CONTROL, "a"));
  await user.type(title, Key.BACK_SPACE, Key.TAB);
  const refusals = () =>
    driver.executeScript(
      `return [...document.querySelectorAll(".qlm-toast")].filter((t) => t.querySelector(".qlm-toast-title")?.textContent === "Couldn't save the change"
         && t.querySelector(".qlm-toast-description")?.textContent === "Give the task a name.").length`,
    );
  await waitFor("the refusal told", async () => (await refusals()) === 1, 10000);
  const mark = () => driver.executeScript("return arguments[0].closest('.qlm-field').textContent", title);
  assert.match(await mark(), /Not saved\. Give the task a name\./);
  await user.press(Key.ESCAPE);
  await user.closed(".task-sheet", "the sheet");
  // A plan command of its own after the close: a blank title sent as the sheet went would have
  // been answered, and told, before it.
  assert.equal((await desktop.invoke("plan_list_tasks")).ok, true);
  assert.equal(await refusals(), 1);
  await user.click(await row());
  sheet = await user.opened(".task-sheet");
  const reopened = await sheet.findElement(By.css(".task-title-input input"));
  assert.equal(await reopened.getAttribute("value"), "Book the hall");
  assert.doesNotMatch(await driver.executeScript("return arguments[0].closest('.qlm-field').textContent", reopened), /Not saved/);
});

// A click on a reminder chip while a time typed in Remind me is still the field's: leaving the field
// stores the typed time, and nothing under the field moves the chip between the press and the
// release, so the click lands and the chip's time is stored last.
test("a reminder chip clicked after typing a time lands where it was pressed, and its time is stored last", async () => {
  const { driver, user } = desktop;
  sql("PRAGMA foreign_keys = ON; DELETE FROM tasks");
  const id = sql("INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('Ring the dentist', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id");
  await user.click(await waitFor("the task on Today", async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Ring the dentist"]')))[0], 10000));
  const sheet = await user.opened(".task-sheet");
  const remind = await sheet.findElement(By.xpath(".//label[normalize-space()='Remind me']/following-sibling::input"));
  await driver.executeScript("arguments[0].focus()", remind);
  await user.typeReal("12/17/2030,09:30", { to: remind, what: "Remind me", real: true });
  await waitFor("the typed time in the field", async () => (await remind.getAttribute("value")) === "2030-12-17T09:30", 5000);
  const chip = await sheet.findElement(By.xpath(".//button[normalize-space()='In 1 hour']"));
  // Where the chip stands as the button goes down and as it comes up.
  await driver.executeScript(
    `window.__chip = [];
     for (const type of ["pointerdown", "pointerup"])
       addEventListener(type, () => { const r = arguments[0].getBoundingClientRect(); window.__chip.push([type, r.x, r.y]); }, { capture: true });`,
    chip,
  );
  const before = Math.floor(Date.now() / 1000);
  await user.click(chip, { real: true });
  const stored = () => Number(sql(`SELECT remind_at FROM tasks WHERE id = ${id}`));
  await waitFor("the chip's time in the database", () => Math.abs(stored() - (before + 3600)) <= 60, 10000).catch(() => {});
  const [down, up] = await driver.executeScript("return window.__chip");
  assert.deepEqual(up.slice(1), down.slice(1), "the chip moved between the press and the release");
  assert.ok(Math.abs(stored() - (before + 3600)) <= 60, `stored ${stored()}, not an hour from ${before}`);
});
