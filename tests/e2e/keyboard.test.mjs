// The keyboard in the real window: dates and times typed into the task sheet and the routine dialog
// are stored as typed, and Escape and focus behave around the drawer, the routine dialog, the task
// sheet and the assistant. (A date field's calendar opens only on a click or Space; see page-keys.)
import assert from "node:assert/strict";
import { after, afterEach, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { startDesktop, waitFor } from "./harness.mjs";

let desktop;
const sql = (statement) => desktop.sql(statement);

before(async () => {
  desktop = await startDesktop();
  await desktop.pageReady();
});
after(async () => desktop && (await desktop.stop()));
afterEach(() => desktop?.user.reset());

const find = (what, locator) => waitFor(what, async () => (await desktop.driver.findElements(locator))[0], 10000);
const button = (text) => By.xpath(`//button[normalize-space()='${text}']`);
const pageButton = (label) => By.xpath(`//nav//button[span[normalize-space()='${label}']]`);
const count = (selector) => desktop.driver.executeScript("return document.querySelectorAll(arguments[0]).length", selector);
const press = (...keys) => desktop.user.press(keys);
/** What holds focus: its accessible name, else its text. */
const focused = () =>
  desktop.driver.executeScript(
    "const e = document.activeElement; return e === document.body ? 'body' : (e.getAttribute('aria-label') || e.textContent.trim());",
  );
const goTo = async (label) => desktop.user.click(await find(`the ${label} page button`, pageButton(label)));

/** A task on Today, with the columns given; its id. */
function addTask(title, columns = {}) {
  const names = ["title", "bucket", "created_at", "updated_at", ...Object.keys(columns)];
  const values = [`'${title}'`, "'today'", "strftime('%s','now')", "strftime('%s','now')", ...Object.values(columns)];
  return sql(`INSERT INTO tasks (${names.join(", ")}) VALUES (${values.join(", ")}) RETURNING id`);
}

async function openSheet(title) {
  await desktop.user.click(await find(`${title} on Today`, By.css(`.today-list .task-row[aria-label="${title}"]`)));
  return desktop.user.opened(".task-sheet", { what: "the sheet" });
}

async function closeSheet() {
  await press(Key.ESCAPE);
  await desktop.user.closed(".task-sheet", "the sheet");
}

// WebKitGTK's date and time parts take digits but never move on by themselves: the right arrow or
// a separator key ("/", ",", ":") moves to the next part, and Tab leaves the field from its last
// part. In this window's locale a time has 24 hours and no AM/PM part. Each row's keys go in one
// send: WebDriver focuses the field again at every send, which puts the caret back on its first part.
const R = Key.ARROW_RIGHT;

// The window runs in UTC: a due day is stored as 17:00 UTC on it, a reminder at the time typed.
const utc = (...parts) => Date.UTC(...parts) / 1000;

describe("dates and times typed by keyboard", () => {
  // Every value the field's column took, in order: what typing stored on the way shows here too.
  before(() =>
    sql(`CREATE TABLE typed_values (task_id INTEGER, due_at INTEGER, remind_at INTEGER);
         CREATE TRIGGER typed_values AFTER UPDATE ON tasks
         WHEN OLD.due_at IS NOT NEW.due_at OR OLD.remind_at IS NOT NEW.remind_at
         BEGIN INSERT INTO typed_values VALUES (NEW.id, NEW.due_at, NEW.remind_at); END;`),
  );
  after(() => sql("DROP TRIGGER typed_values; DROP TABLE typed_values;"));

  for (const c of [
    { name: "an empty Due, left with Tab", field: "Due", column: "due_at", set: {}, keys: ["12", R, "18", R, "2026", Key.TAB], stored: utc(2026, 11, 18, 17) },
    { name: "a Due already set, committed with Enter", field: "Due", column: "due_at", set: { due_at: utc(2026, 2, 5, 17) }, keys: ["03", R, "14", R, "2026", Key.ENTER], stored: utc(2026, 2, 14, 17) },
    { name: "an empty Remind me, date and time, left by pointer", field: "Remind me", column: "remind_at", set: {}, keys: ["12", R, "18", R, "2031", R, "14", R, "30"], leave: true, stored: utc(2031, 11, 18, 14, 30) },
    { name: "a Remind me already set, typed with separators and committed with Enter", field: "Remind me", column: "remind_at", set: { remind_at: utc(2031, 2, 8, 20) }, keys: ["03/07/2031,08:15", Key.ENTER], stored: utc(2031, 2, 7, 8, 15) },
  ]) {
    test(`${c.name} stores what was typed`, async () => {
      const title = `Typed ${c.column} ${Object.keys(c.set).length}`;
      const id = addTask(title, c.set);
      const sheet = await openSheet(title);
      const input = await sheet.findElement(By.xpath(`.//label[normalize-space()='${c.field}']/following-sibling::input`));
      await desktop.driver.executeScript("arguments[0].focus()", input);
      await desktop.user.type(input, ...c.keys);
      // Leaving the field by pointer: a click on the sheet's title.
      if (c.leave) await desktop.user.click(await sheet.findElement(By.css(".qlm-overlay-title")));
      const stored = () => sql(`SELECT ${c.column} FROM tasks WHERE id = ${id}`);
      await waitFor(`the typed ${c.column} in the database`, () => stored() === String(c.stored)).catch(() => {});
      // Nothing on the way was stored either: the column changed once, to what was typed.
      const took = sql(`SELECT group_concat(${c.column}, ' ') FROM typed_values WHERE task_id = ${id}`);
      assert.deepEqual({ stored: stored(), took }, { stored: String(c.stored), took: String(c.stored) });
      await closeSheet();
    });
  }

  // Parts typed through the keyboard that make no date yet, when another process changes the
  // field: the user's parts stay and the note says what the other stored; the rest typed and
  // committed, the date stored is the user's whole, never the user's parts over the other's.
  for (const c of [
    { field: "Due", column: "due_at", before: "12/15", theirs: utc(2031, 0, 6, 17), note: "Changed elsewhere to “Jan 6, 2031”.", after: ["/2030", "Return"], stored: utc(2030, 11, 15, 17) },
    { field: "Remind me", column: "remind_at", before: "12/17/2030,09", theirs: utc(2031, 2, 8, 20), note: "Changed elsewhere to", after: [":30", "Tab"], stored: utc(2030, 11, 17, 9, 30) },
  ]) {
    test(`${c.field} half typed when another process changes it keeps the user's parts and stores the user's date`, async () => {
      const title = `Half typed ${c.column}`;
      const id = addTask(title);
      const sheet = await openSheet(title);
      const input = await sheet.findElement(By.xpath(`.//label[normalize-space()='${c.field}']/following-sibling::input`));
      await desktop.driver.executeScript("arguments[0].focus()", input);
      const typing = { to: input, what: c.field, real: true };
      await desktop.user.typeReal(c.before, typing);
      sql(`UPDATE tasks SET ${c.column} = ${c.theirs} WHERE id = ${id}`);
      const field = () => desktop.driver.executeScript("return arguments[0].closest('.qlm-field').textContent", input);
      await waitFor("the note under the field", async () => (await field()).includes(c.note), 10000);
      const [text, key] = c.after;
      await desktop.user.typeReal(text, typing);
      await desktop.user.press(key, typing);
      const stored = () => sql(`SELECT ${c.column} FROM tasks WHERE id = ${id}`);
      await waitFor(`the user's ${c.column} in the database`, () => stored() === String(c.stored)).catch(() => {});
      // The column took the other process's date, then the user's, and nothing between.
      const took = sql(`SELECT group_concat(${c.column}, ' ') FROM typed_values WHERE task_id = ${id}`);
      assert.deepEqual({ stored: stored(), took }, { stored: String(c.stored), took: `${c.theirs} ${c.stored}` });
      await closeSheet();
    });
  }

  test("a routine's reminder time typed over 9:00 is saved as typed", async () => {
    await goTo("Routines");
    await desktop.user.click(await find("the New routine button", button("New routine")));
    const dialog = await desktop.user.opened(".qlm-dialog", { what: "the routine dialog" });
    await desktop.user.type(await dialog.findElement(By.css("input")), "Typed time");
    const time = await dialog.findElement(By.css('input[type="time"]'));
    await desktop.driver.executeScript("arguments[0].focus()", time);
    await desktop.user.type(time, "08", R, "30");
    await desktop.user.click(await dialog.findElement(button("Add routine")));
    await desktop.user.closed(".qlm-dialog", "the dialog");
    assert.equal(sql("SELECT remind_minute FROM routines WHERE title = 'Typed time'"), String(8 * 60 + 30));
  });
});

// A control that acts on Enter keeps focus, or hands it to the control now in its place, shown
// as focus: the user goes on from the same spot in the sheet, never from the sheet itself.
describe("focus where a control acted by keyboard", () => {
  /** What holds focus: its accessible name, its field's label, else its text; and whether it shows as focus. */
  const focusedShown = () =>
    desktop.driver.executeScript(
      "const e = document.activeElement; return [e.getAttribute('aria-label') || e.labels?.[0]?.textContent.trim() || e.textContent.trim(), e.matches(':focus-visible')];",
    );
  const inAnHour = () => Math.floor(Date.now() / 1000) + 3600;

  // Each chip reached as a keyboard user reaches it: back from Project by Shift+Tab.
  for (const c of [
    { chip: "In 1 hour", set: {}, back: 2, stored: (at) => Math.abs(Number(at) - inAnHour()) <= 60, chips: 3, then: "In 1 hour", tab: "Tomorrow 9 AM" },
    // Gone once the reminder is cleared: the chip before it stands in its place.
    { chip: "No reminder", set: { remind_at: "strftime('%s','now') + 7200" }, back: 1, stored: (at) => at === "", chips: 2, then: "Tomorrow 9 AM", tab: "Project" },
  ]) {
    test(`Enter on the reminder chip ${c.chip} leaves focus on ${c.then}, and Tab goes on to ${c.tab}`, async () => {
      const title = `Chip ${c.chip}`;
      const id = addTask(title, c.set);
      await goTo("Today");
      const sheet = await openSheet(title);
      const project = await sheet.findElement(By.css('input[placeholder="Client, area or project"]'));
      await desktop.driver.executeScript("arguments[0].focus()", project);
      const chip = await sheet.findElement(button(c.chip));
      await desktop.user.press(Array(c.back).fill("Tab"), { real: true, shift: true, to: project, what: "Project" });
      await desktop.user.press("Return", { real: true, to: chip, what: c.chip });
      await waitFor("the chip's reminder in the database", () => c.stored(sql(`SELECT remind_at FROM tasks WHERE id = ${id}`)));
      await waitFor("the chips the reminder now offers", async () => (await count(".reminder-field .chip")) === c.chips);
      await waitFor(`focus on ${c.then}`, async () => (await focusedShown())[0] === c.then);
      assert.deepEqual(await focusedShown(), [c.then, true]);
      await desktop.user.press("Tab", { real: true });
      await waitFor(`focus on ${c.tab}`, async () => (await focusedShown())[0] === c.tab);
      await closeSheet();
    });
  }
});

describe("Escape and focus", () => {
  test("the routine dialog gives focus back to New routine and to the Edit button", async () => {
    await goTo("Routines");
    await desktop.user.click(await find("the New routine button", button("New routine")));
    await desktop.user.opened(".qlm-dialog", { what: "the routine dialog" });
    await press(Key.ESCAPE);
    await desktop.user.closed(".qlm-dialog", "the dialog");
    await waitFor("focus on New routine", async () => (await focused()) === "New routine");

    const edit = await find("an Edit button", By.css('button[aria-label^="Edit "]'));
    const name = await edit.getAttribute("aria-label");
    await desktop.user.click(edit);
    await desktop.user.opened(".qlm-dialog", { what: "the routine dialog" });
    await press(Key.ESCAPE);
    await desktop.user.closed(".qlm-dialog", "the dialog");
    await waitFor(`focus on ${name}`, async () => (await focused()) === name);
  });

  test("the task sheet gives focus back to its row, and after Delete task to the next row", async () => {
    addTask("Focus first");
    addTask("Focus second");
    await goTo("Today");
    await openSheet("Focus first");
    await closeSheet();
    await waitFor("focus on the row", async () => (await focused()) === "Focus first");

    // The row that opened a sheet before is still there: it does not take focus from the next row,
    // which another process added while the sheet was open.
    let sheet = await openSheet("Focus second");
    addTask("Focus third");
    await waitFor("the new row behind the sheet", async () => (await count('.task-row[aria-label="Focus third"]')) === 1);
    await desktop.user.click(await sheet.findElement(button("Delete task")));
    await waitFor("the row to go", async () => (await count('.task-row[aria-label="Focus second"]')) === 0);
    await waitFor("focus on the next row", async () => (await focused()) === "Focus third");

    sheet = await openSheet("Focus first");
    await desktop.user.click(await sheet.findElement(button("Delete task")));
    await waitFor("the row to go", async () => (await count('.task-row[aria-label="Focus first"]')) === 0);
    await waitFor("focus on the next row", async () => (await focused()) === "Focus third");
  });

  test("the assistant gives focus back to Ask AI", async () => {
    await desktop.user.click(await find("Ask AI", button("Ask AI")));
    await desktop.user.opened(".ask-sheet", { what: "the assistant" });
    await press(Key.ESCAPE);
    await desktop.user.closed(".ask-sheet", "the assistant");
    await waitFor("focus on Ask AI", async () => (await focused()) === "Ask AI");
  });

  test("the narrow window's drawer takes focus, keeps the page inert, and closes on Escape, leaving the page where it was", async () => {
    const { driver } = desktop;
    const win = driver.manage().window();
    const before = await win.getRect();
    // Today long enough to scroll, scrolled to its end: focus given back to the menu button in the
    // sticky bar moves nothing.
    const fillers = Array.from({ length: 30 }, (_, i) => addTask(`Filler ${String(i + 1).padStart(2, "0")}`));
    await goTo("Today");
    await win.setRect({ width: 860, height: 820 });
    try {
      await waitFor("the fillers on Today", async () => (await count(".today-list .task-row")) >= fillers.length);
      const end = await driver.executeScript("const page = document.scrollingElement; page.scrollTop = page.scrollHeight; return page.scrollTop");
      assert.ok(end > 0, "Today does not scroll");
      await desktop.user.click('button[aria-label="Open menu"]', { what: "the menu button" });
      await desktop.user.opened(".ws.menu-open .ws-side", { what: "drawer", marked: false });
      await waitFor("focus in the drawer", () => driver.executeScript("return document.querySelector('.ws-side').contains(document.activeElement)"));
      assert.equal(await driver.executeScript("return document.querySelector('.ws-main').inert"), true);
      // Tab goes round the drawer's controls, never to the page behind it.
      for (let i = 0; i < 12; i += 1) {
        await press(Key.TAB);
        assert.equal(await driver.executeScript("return !document.querySelector('.ws-main').contains(document.activeElement)"), true);
      }
      await press(Key.ESCAPE);
      await desktop.user.closed(".ws.menu-open", "the drawer");
      await waitFor("focus on the menu button", async () => (await focused()) === "Open menu");
      assert.equal(await driver.executeScript("return document.querySelector('.ws-main').inert"), false);
      assert.equal(await driver.executeScript("return document.scrollingElement.scrollTop"), end);
    } finally {
      sql(`DELETE FROM tasks WHERE id IN (${fillers.join(", ")})`);
      await win.setRect({ width: before.width, height: before.height });
    }
  });
});
