// A tour of the real window on a seeded plan: every view and sheet at 1200 by 820 and at 860 wide,
// light and dark, kept as screenshots in the build folder (tour/). It checks what WebKitGTK may draw
// otherwise than the browser the page is built in: nothing wider than the window outside the
// Board's columns, nothing showing through the top bar, an empty date field's sample digits in
// the placeholder colour, and the report's day bars painted upright at the heights of their
// figures, read back from the screen; every pressed status pill and day button, in the colours the
// engine resolves, reads at 4.5:1 or better against its fill.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { screenUntil, startDesktop, waitFor, windowColours } from "./harness.mjs";

let desktop;
const sql = (statement) => desktop.sql(statement);
const shots = path.join(process.cwd(), "tour");

const DAY = 86400;
const now = Math.floor(Date.now() / 1000);
// The window runs in UTC: this week's Monday and this month's first day at midnight.
const today = new Date(now * 1000);
const monday = Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate() - ((today.getUTCDay() + 6) % 7)) / 1000;
const firstOfMonth = Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), 1) / 1000;

/** Tracked time on days from `start`: hours per day, as spans from 08:00; the task's total with them. */
function track(taskId, start, hours) {
  sql("DELETE FROM time_entries");
  hours.forEach((h, i) => {
    if (h > 0) sql(`INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (${taskId}, ${start + i * DAY + 8 * 3600}, ${start + i * DAY + (8 + h) * 3600})`);
  });
  sql(`UPDATE tasks SET tracked_seconds = ${hours.reduce((sum, h) => sum + h, 0) * 3600} WHERE id = ${taskId}`);
}

let trackedTask;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  desktop = await startDesktop();
  await desktop.pageReady();
  const add = (title, fields) => {
    const names = ["title", "created_at", "updated_at", ...Object.keys(fields)];
    const values = [`'${title}'`, now, now, ...Object.values(fields).map((v) => (typeof v === "string" ? `'${v}'` : v))];
    return sql(`INSERT INTO tasks (${names.join(", ")}) VALUES (${values.join(", ")}) RETURNING id`);
  };
  trackedTask = add("Draw the site plan for the hillside garden", { project: "Hillside", bucket: "today", priority: "high", estimate_minutes: 240, due_at: now + 3600 });
  add("Call the council about the permit", { project: "Hillside", bucket: "today", status: "waiting" });
  add("Order the survey", { project: "Office", bucket: "this_week", priority: "urgent" });
  add("Send the quote to the Meyers, with the revised planting list and the delivery dates", { project: "Meyer garden", bucket: "this_week" });
  add("Pay the water bill", { bucket: "backlog", due_at: now - 2 * DAY });
  add("Plant the tulips", { project: "Garden", bucket: "today", status: "done", completed_at: now });
  for (let i = 1; i <= 14; i += 1) add(`Backlog item number ${i}`, { bucket: "backlog" });
  sql(`INSERT INTO routines (title, days, remind_minute, active, created_at) VALUES ('Check site emails', '1,2,3,4,5', 540, 1, ${now})`);
  sql(`INSERT INTO quick_notes (body, created_at) VALUES ('Ask the nursery about hornbeam hedging prices', ${now})`);
  track(trackedTask, monday, [4, 2, 0]);
});
afterEach(() => desktop?.user.reset());
after(async () => desktop && (await desktop.stop()));

const find = (what, locator) => waitFor(what, async () => (await desktop.driver.findElements(locator))[0], 10000);
const count = (selector) => desktop.driver.executeScript("return document.querySelectorAll(arguments[0]).length", selector);
const settle = () => desktop.user.settled();
const click = async (what, locator) => desktop.user.click(await find(what, locator), { what });
const escape = () => desktop.user.press(Key.ESCAPE);

async function goTo(label) {
  const { driver, user } = desktop;
  if (await driver.executeScript("return innerWidth <= 860")) {
    await click("the menu button", By.css('button[aria-label="Open menu"]'));
    await user.opened(".ws.menu-open .ws-side", { what: "drawer", marked: false });
  }
  await click(`the ${label} button`, By.xpath(`//nav//button[span[normalize-space()='${label}']]`));
  await user.closed(".ws.menu-open", "the drawer");
}

/** The window as the screen shows it: a PNG in tour/, and the colours at the given points. */
const capture = (name, points = []) => windowColours(desktop, path.join(shots, `${name}.png`), points);

// Elements reaching past the window's right edge, outside the Board's scrolling columns and
// anything else that scrolls sideways on its own.
const overflowing = () =>
  desktop.driver.executeScript(`
    const width = document.documentElement.clientWidth;
    const scrollsSideways = (el) => { for (let e = el.parentElement; e; e = e.parentElement) {
      const o = getComputedStyle(e).overflowX; if (o === "auto" || o === "scroll" || o === "hidden" || o === "clip") return true; } return false; };
    const wide = [...document.querySelectorAll("body *")].filter((el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.right > width + 1 && !el.closest(".board, .sr-only, [inert]") && !scrollsSideways(el);
    }).map((el) => el.className || el.tagName);
    return { page: document.documentElement.scrollWidth - width, wide: wide.slice(0, 5) };`);

/**
 * What scrolls under the top bar and shows through it. The page is scrolled until a line of text
 * lies under the bar's empty middle; the screen there must show what it showed before scrolling,
 * the bar alone. Returns the points that changed, after checking that text did go under the bar.
 */
async function showingThroughBar(name) {
  const { driver } = desktop;
  await driver.executeScript("window.scrollTo({ top: 0, behavior: 'instant' })");
  await settle();
  // The first line of text that lies across the bar's empty middle once scrolled up to it, where
  // the page scrolls that far: how far, and the part of it that will be under the bar.
  const under = await driver.executeScript(`
    const bar = document.querySelector(".bar").getBoundingClientRect();
    const gap = document.querySelector(".ws-top-spacer").getBoundingClientRect();
    const room = document.documentElement.scrollHeight - innerHeight;
    for (const el of document.querySelectorAll(".ws-content *")) {
      if (![...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim())) continue;
      const r = el.getBoundingClientRect();
      const left = Math.ceil(Math.max(r.left, gap.left + 2)), right = Math.floor(Math.min(r.right, gap.right - 2));
      const by = Math.round(r.top + r.height / 2 - (bar.top + bar.height / 2));
      if (right - left >= 24 && r.height <= bar.height - 8 && r.top >= bar.bottom && by <= room)
        return { by, text: el.textContent.trim().slice(0, 40), left, right, top: Math.ceil(r.top - by), bottom: Math.floor(r.bottom - by) };
    }
    return null;`);
  assert.ok(under, `${name}: no text scrolls under the top bar's empty middle`);
  const points = [];
  for (let row = 1; row <= 5; row += 1) {
    const y = Math.round(under.top + ((under.bottom - under.top) * row) / 6);
    for (let x = under.left; x <= under.right && x < under.left + 160; x += 2) points.push([x, y]);
  }
  const [dx, dy] = await viewportOffset();
  const onScreen = points.map(([x, y]) => [x + dx, y + dy]);
  const still = await capture(`${name}-bar-top`, onScreen);
  await driver.executeScript("window.scrollTo({ top: arguments[0], behavior: 'instant' })", under.by);
  await settle();
  assert.equal(await driver.executeScript("return Math.round(scrollY)"), under.by, `${name}: the page did not scroll under the bar`);
  const scrolled = await capture(`${name}-bar-scrolled`, onScreen);
  await driver.executeScript("window.scrollTo({ top: 0, behavior: 'instant' })");
  return scrolled.map((colour, i) => (colour === still[i] ? null : `"${under.text}" at ${points[i]}: ${still[i]} -> ${colour}`)).filter(Boolean);
}

/** An rgb() or color(srgb ...) colour as 0-255 channels. */
function channels(css) {
  const numbers = css.match(/[\d.]+/g).slice(0, 3).map(Number);
  return css.startsWith("color(") ? numbers.map((v) => v * 255) : numbers;
}

/**
 * How the sample digits of the sheet's empty "Remind me" are painted, read from the screen, against
 * the placeholder colour at the field's dimming over its background: the pixel farthest from the
 * background (a glyph's core) is that colour, and every pixel lies between the two (edges are
 * blends, a tint is not). Empty when they match.
 */
async function emptyDateMismatch(name) {
  const { driver } = desktop;
  const field = await driver.executeScript(`
    const input = [...document.querySelectorAll(".task-sheet label")].find((l) => l.textContent.trim() === "Remind me").nextElementSibling;
    const probe = document.createElement("span");
    probe.style.color = "var(--qlm-muted)";
    input.parentElement.append(probe);
    const muted = getComputedStyle(probe).color;
    probe.remove();
    const r = input.getBoundingClientRect(), style = getComputedStyle(input);
    return { empty: input.value === "", muted, left: Math.ceil(r.left + parseFloat(style.paddingLeft)),
             right: Math.floor(r.right - parseFloat(style.paddingRight)), top: Math.ceil(r.top + 6), bottom: Math.floor(r.bottom - 6) };`);
  assert.ok(field.empty, `${name}: the sheet's "Remind me" is not empty`);
  const points = [];
  for (let y = field.top; y <= field.bottom; y += 1) for (let x = field.left; x <= field.right && x < field.left + 200; x += 1) points.push([x, y]);
  const [dx, dy] = await viewportOffset();
  const colours = (await capture(name, points.map(([x, y]) => [x + dx, y + dy]))).map((hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)));
  const tally = new Map();
  for (const c of colours) tally.set(String(c), (tally.get(String(c)) ?? 0) + 1);
  const background = [...tally].sort((a, b) => b[1] - a[1])[0][0].split(",").map(Number);
  const distance = (c) => c.reduce((sum, v, i) => sum + Math.abs(v - background[i]), 0);
  const core = colours.reduce((far, c) => (distance(c) > distance(far) ? c : far));
  const muted = channels(field.muted);
  const expected = muted.map((v, i) => Math.round(0.7 * v + 0.3 * background[i]));
  if (!core.every((v, i) => Math.abs(v - expected[i]) <= 12)) return `empty "Remind me" painted ${core} where a placeholder is ${expected}`;
  const toward = expected.map((v, i) => v - background[i]);
  const length = toward.reduce((sum, v) => sum + v * v, 0);
  const tinted = colours.find((c) => {
    const off = c.map((v, i) => v - background[i]);
    const t = off.reduce((sum, v, i) => sum + v * toward[i], 0) / length;
    return off.some((v, i) => Math.abs(v - t * toward[i]) > 12);
  });
  return tinted ? `empty "Remind me" has ${tinted}, not between ${background} and ${expected}` : "";
}

/** The contrast ratio of two colours by their relative luminance. */
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b] = channels(css).map((v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/** Each pressed button in `group` (a selector) as its label and the label's contrast with its fill. */
async function pressedContrasts(group) {
  const pressed = await desktop.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0] + " [aria-pressed=true]")].map((b) => {
       const style = getComputedStyle(b);
       return [b.textContent, style.color, style.backgroundColor];
     });`,
    group,
  );
  return pressed.map(([label, colour, fill]) => [label, Number(contrast(colour, fill).toFixed(2))]);
}

// Where the page's viewport lies in the window (the window has no decorations under Xvfb, but the
// driver says what it has).
async function viewportOffset() {
  const rect = await desktop.driver.manage().window().getRect();
  const inner = await desktop.driver.executeScript("return [innerWidth, innerHeight]");
  return [Math.max(0, rect.width - inner[0]), Math.max(0, rect.height - inner[1])];
}

/**
 * The painted height of each of the first three day bars from the foot of its track: the colour
 * the screen shows at the foot of the first bar (a full day), followed up the middle of each track
 * pixel by pixel. Read from the screen alone, whatever element draws the bars.
 */
async function paintedHeights(name) {
  const { driver } = desktop;
  await driver.executeScript("document.querySelector('.day-bars').scrollIntoView({ block: 'center' })");
  await settle();
  const bars = await driver.executeScript(`
    return [...document.querySelectorAll(".day-bar-track")].slice(0, 3).map((t) => {
      const r = t.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), top: Math.ceil(r.top), foot: Math.floor(r.bottom) - 2 };
    });`);
  const [dx, dy] = await viewportOffset();
  const columns = bars.map((bar) => {
    const ys = [];
    for (let y = bar.foot; y >= bar.top; y -= 1) ys.push(y);
    return ys;
  });
  const colours = await capture(name, columns.flatMap((ys, i) => ys.map((y) => [bars[i].x + dx, y + dy])));
  const fill = colours[0];
  let first = 0;
  return columns.map((ys) => {
    const column = colours.slice(first, (first += ys.length));
    const painted = column.findIndex((c) => c !== fill);
    return { painted: painted === -1 ? ys.length : painted, track: ys.length };
  });
}

describe("the report's day bars on the screen", () => {
  for (const [kind, start] of [
    ["week", monday],
    ["month", firstOfMonth],
  ]) {
    test(`a ${kind}: a full day, half a day and none are painted full, half and empty`, async () => {
      track(trackedTask, start, [4, 2, 0]);
      await goTo("Today");
      await goTo("Reports");
      if (kind === "month") await click("Month", By.xpath("//*[@role='radio'][normalize-space()='Month']"));
      await find("the chart", By.css(".day-bars"));
      const right = ([full, half, none]) =>
        Math.abs(full.painted - full.track) <= 3 && Math.abs(half.painted - half.track / 2) <= 3 && none.painted <= 1;
      const [full, half, none] = await screenUntil("the bars painted", () => paintedHeights(`bars-${kind}`), right);
      assert.ok(Math.abs(full.painted - full.track) <= 3, `full ${JSON.stringify(full)}`);
      assert.ok(Math.abs(half.painted - half.track / 2) <= 3, `half ${JSON.stringify(half)}`);
      assert.ok(none.painted <= 1, `none ${JSON.stringify(none)}`);
    });
  }
});

describe("the tour", () => {
  before(() => track(trackedTask, monday, [4, 2, 0]));
  for (const width of [1200, 860]) {
    for (const mode of ["light", "dark"]) {
      test(`every view and sheet at ${width} px, ${mode}`, async (t) => {
        const { driver } = desktop;
        await driver.manage().window().setRect({ width, height: 820 });
        await waitFor("the window's width", async () => (await driver.executeScript("return innerWidth")) <= width);
        const dark = await driver.executeScript("return document.querySelector('button[aria-label=\"Light mode\"]') !== null");
        if (dark !== (mode === "dark")) await click("the mode button", By.css(`button[aria-label="${dark ? "Light mode" : "Dark mode"}"]`));
        const look = `${width}-${mode}`;
        const problems = [];
        const check = async (name) => {
          await settle();
          await capture(`${look}-${name}`);
          const { page, wide } = await overflowing();
          if (page > 0 || wide.length) problems.push(`${name}: ${page}px wider, ${wide.join(" | ")}`);
        };
        // Pressed pills: a label under 4.5:1 against its fill is a problem; the figures go to the log.
        const readable = async (name, group) => {
          const figures = await pressedContrasts(group);
          t.diagnostic(`${look} ${name}: ${figures.map(([label, ratio]) => `${label} ${ratio}:1`).join(", ")}`);
          const low = figures.filter(([, ratio]) => ratio < 4.5);
          if (!figures.length || low.length) problems.push(`${name}: pressed ${JSON.stringify(figures)}`);
        };

        for (const view of ["Today", "Board", "Routines", "Reports", "Notes", "Settings"]) {
          await goTo(view);
          await driver.executeScript("window.scrollTo(0, 0)");
          await check(view.toLowerCase());
          if (view === "Reports") {
            // The report is taller than the window: its text scrolls under the top bar.
            const through = await screenUntil("nothing through the bar", () => showingThroughBar(`${look}-reports`), (points) => points.length === 0);
            if (through.length) problems.push(`reports: ${through.length} points show through the top bar, ${through.slice(0, 3).join(" | ")}`);
            await click("Month", By.xpath("//*[@role='radio'][normalize-space()='Month']"));
            await find("the chart", By.css(".day-bars.month"));
            await check("reports-month");
          }
          if (view === "Routines") {
            await click("New routine", By.xpath("//button[normalize-space()='New routine']"));
            await desktop.user.opened(".qlm-dialog", { what: "the dialog" });
            await check("routine-dialog");
            await click("Every day", By.xpath("//*[contains(@class,'qlm-dialog')]//button[normalize-space()='Every day']"));
            await waitFor("every day pressed", async () => (await count(".day-picker [aria-pressed=true]")) === 7);
            await check("routine-dialog-every-day");
            await readable("routine-dialog", ".day-picker");
            await escape();
            await desktop.user.closed(".qlm-dialog", "the dialog");
          }
          if (view === "Today") {
            await click("a task row", By.css('.task-row[aria-label="Draw the site plan for the hillside garden"]'));
            await desktop.user.opened(".task-sheet", { what: "the sheet" });
            await check("task-sheet");
            const dateLook = await screenUntil("the empty date painted", () => emptyDateMismatch(`${look}-task-sheet-remind`), (found) => found === "");
            if (dateLook) problems.push(`task sheet: ${dateLook}`);
            // Each status pressed in turn, ending at the task's own, "To do"; the time the timer
            // ran meanwhile is put back to the seeded hours.
            for (const status of ["In progress", "Waiting", "Done", "To do"]) {
              const pill = await click(status, By.xpath(`//*[@aria-label='Status']/button[normalize-space()='${status}']`));
              await waitFor(`${status} pressed`, async () => (await pill.getAttribute("aria-pressed")) === "true");
              await check(`task-sheet-${status.toLowerCase().replace(" ", "-")}`);
              await readable(`task sheet ${status}`, ".status-pills");
            }
            track(trackedTask, monday, [4, 2, 0]);
            await escape();
            await desktop.user.closed(".task-sheet", "the sheet");
            await click("Ask AI", By.xpath("//button[normalize-space()='Ask AI']"));
            await desktop.user.opened(".ask-sheet", { what: "the assistant" });
            await check("assistant");
            await escape();
            await desktop.user.closed(".ask-sheet", "the assistant");
          }
        }
        if (width <= 860) {
          await click("the menu button", By.css('button[aria-label="Open menu"]'));
          await desktop.user.opened(".ws.menu-open .ws-side", { what: "drawer", marked: false });
          await check("drawer");
          await escape();
          await desktop.user.closed(".ws.menu-open", "the drawer");
        }
        assert.deepEqual(problems, []);
      });
    }
  }
});
