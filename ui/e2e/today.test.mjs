// Today in Debian's Chromium: the demo plan on Wednesday 4 March 2026 at 10:00 in Berlin, the empty
// demo plan, and, through the recording bridge, the paths of the desktop window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { entryFieldTable } from "./entryFields.mjs";
import { LOOKS, WEDNESDAY_10, goTo, pageHarness, shot, spills, taskRecord } from "./harness.mjs";

const { open } = pageHarness();

const list = (page) => page.getByRole("region", { name: "Today" });
const row = (scope, title) => scope.getByRole("button", { name: title, exact: true });
const metaTexts = (locator) => locator.locator(".task-meta > *").allInnerTexts();
const toast = (page) => page.locator(".qlm-toast");
const opacity = (locator) => locator.evaluate((el) => getComputedStyle(el).opacity);
const fold = (page, name) => page.locator("details.fold").filter({ has: page.locator("summary", { hasText: name }) });
const at = (hours, minutes = 0) => WEDNESDAY_10.getTime() / 1000 + (hours - 10) * 3600 + minutes * 60;

describe("the sample plan at 10:00 on a Wednesday", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await open("?demo"));
    await list(page).waitFor();
  });
  after(() => close());

  test("the header: date, greeting, summary and notices", async () => {
    assert.equal(await page.locator(".today-date").textContent(), "Wednesday, March 4");
    assert.equal(await page.locator(".today-date").innerText(), "WEDNESDAY, MARCH 4");
    assert.equal(await page.getByRole("heading", { level: 2 }).innerText(), "Good morning");
    // Five on Today (the running one among them), 200 planned minutes, two done before 10:00,
    // 2280 + 840 running + 1500 + 300 seconds tracked.
    assert.equal(await page.locator(".today-head p").innerText(), "5 tasks left · about 3h 20m of work · 2 done · 1h 22m tracked");
    assert.deepEqual(await page.locator(".today-note").allInnerTexts(), [
      "Send invoice #1042 to Marta is overdue",
      "Check site emails, Today 12:00 PM",
    ]);
    assert.deepEqual(await page.locator(".today-note.tone-danger").allInnerTexts(), ["Send invoice #1042 to Marta is overdue"]);
  });

  test("the rows by priority, with their meta lines, chips and buttons", async () => {
    const rows = list(page).locator(".task-row");
    assert.deepEqual(await rows.locator(".task-title").allInnerTexts(), [
      "Send invoice #1042 to Marta",
      "Check site emails",
      "Call the landlord about the lease renewal",
      "Sketch the onboarding flow",
    ]);
    const expected = [
      ["Send invoice #1042 to Marta", ["Billing", "Overdue · Yesterday", "15m"], ["Urgent"]],
      ["Check site emails", ["Office", "Routine", "Today 12:00 PM", "15m"], []],
      ["Call the landlord about the lease renewal", ["Personal", "20m"], []],
      ["Sketch the onboarding flow", ["Product", "1h"], ["Waiting"]],
    ];
    for (const [title, meta, chips] of expected) {
      const r = row(list(page), title);
      assert.deepEqual(await metaTexts(r), meta, title);
      assert.deepEqual(await r.locator(".qlm-chip").allInnerTexts(), chips, title);
      assert.equal(await r.getByRole("button", { name: `Mark “${title}” done` }).getAttribute("aria-pressed"), "false");
      assert.equal(await r.getByRole("button", { name: "Start timer" }).count(), 1);
    }
    const overdue = row(list(page), "Send invoice #1042 to Marta");
    assert.equal(await overdue.locator(".due-overdue").count(), 1);
    assert.match(await overdue.locator(".task-check").getAttribute("class"), /priority-urgent/);
  });

  test("the day's progress counts the done tasks against the day's total", async () => {
    // A progress element: minimum 0, maximum the day's total, the done tasks its value.
    const bar = list(page).getByRole("progressbar", { name: "Done today" });
    assert.deepEqual(await bar.evaluate((el) => [el.tagName, el.max, el.value]), ["PROGRESS", 7, 2]);
  });

  test("the timer button waits for the pointer or focus and is reached by keyboard", async () => {
    const r = row(list(page), "Call the landlord about the lease renewal");
    const start = r.getByRole("button", { name: "Start timer" });
    await page.mouse.move(0, 0);
    assert.equal(await opacity(start), "0");
    await r.hover();
    assert.equal(await opacity(start), "1");
    await page.mouse.move(0, 0);
    const focused = () => page.evaluate(() => document.activeElement.getAttribute("aria-label"));
    await r.focus();
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Mark “Call the landlord about the lease renewal” done");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Start timer");
    assert.equal(await opacity(start), "1");
    await page.evaluate(() => document.activeElement.blur());
  });

  test("the focus card and both folds, closed at first", async () => {
    const card = page.getByRole("region", { name: "Working on Review drainage estimate for Hillside" });
    assert.match(await card.locator(".focus-label").innerText(), /WORKING ON/);
    assert.deepEqual(await metaTexts(card), ["Hillside", "Today", "52m of 1h 30m", "2", "1"]);
    assert.equal(await card.locator(".task-meta .accent").count(), 1);
    assert.match(await card.locator(".timer-value").innerText(), /^52:0\d$/);
    assert.equal(await card.locator(".focus-timer .muted").innerText(), "of 1h 30m");
    assert.equal(await row(list(page), "Review drainage estimate for Hillside").count(), 0);

    for (const [name, count, titles] of [
      ["Done today", "2", ["Reply to the Hillside site inspection report", "Renew domain"]],
      ["Later this week", "2", ["Plan Q1 budget", "Update the portfolio site"]],
    ]) {
      const details = fold(page, name);
      assert.equal(await details.evaluate((el) => el.open), false, name);
      assert.equal(await details.locator(".fold-count").innerText(), count);
      await details.locator("summary").click();
      assert.deepEqual(await details.locator(".task-title").allInnerTexts(), titles);
    }
    const done = row(fold(page, "Done today"), "Renew domain");
    assert.equal(await done.getByRole("button", { name: "Mark “Renew domain” not done" }).getAttribute("aria-pressed"), "true");
    assert.equal(await done.getByRole("button", { name: "Start timer" }).count(), 0);
    assert.deepEqual(await metaTexts(row(fold(page, "Later this week"), "Plan Q1 budget")), ["Billing", "Sat", "2h"]);
    for (const name of ["Done today", "Later this week"]) await fold(page, name).locator("summary").click();
    assert.deepEqual(failures, []);
  });
});

describe("changing the day", () => {
  test("done, then Undo, restores the earlier status: waiting stays waiting", async () => {
    const { page, close } = await open("?demo");
    const title = "Sketch the onboarding flow";
    await row(list(page), title).getByRole("button", { name: `Mark “${title}” done` }).click();
    await toast(page).filter({ hasText: "Done" }).waitFor();
    assert.equal(await toast(page).locator(".qlm-toast-description").innerText(), title);
    await row(list(page), title).waitFor({ state: "detached" });
    assert.equal(await fold(page, "Done today").locator(".fold-count").innerText(), "3");
    assert.match(await page.locator(".today-head p").innerText(), /^4 tasks left · about 2h 20m of work · 3 done/);

    await toast(page).getByRole("button", { name: "Undo" }).click();
    await row(list(page), title).waitFor();
    assert.deepEqual(await row(list(page), title).locator(".qlm-chip").allInnerTexts(), ["Waiting"]);
    assert.equal(await fold(page, "Done today").locator(".fold-count").innerText(), "2");
    await close();
  });

  test("Enter on a row's buttons does their work from the keyboard", async () => {
    const { page, close } = await open("?demo");
    const title = "Call the landlord about the lease renewal";
    await row(list(page), title).focus();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    // The timer runs: the task leaves the list for a focus card of its own.
    await page.getByRole("region", { name: `Working on ${title}` }).waitFor();
    assert.equal(await row(list(page), title).count(), 0);
    await close();
  });

  test("the focus card ticks every second; Pause returns the task to the list, Done moves it to the fold", async () => {
    const { page, close } = await open("?demo", { paused: true });
    await page.clock.runFor(100);
    const title = "Review drainage estimate for Hillside";
    const card = page.getByRole("region", { name: `Working on ${title}` });
    assert.equal(await card.locator(".timer-value").innerText(), "52:00");
    await page.clock.runFor(2000);
    assert.equal(await card.locator(".timer-value").innerText(), "52:02");
    // 3122 of 5400 seconds, within the estimate: the bar moves in steps of 9 s, a 600th of it.
    assert.deepEqual(await card.locator(".timer-bar").evaluate((el) => [el.value, el.max, el.classList.contains("over")]), [3114, 5400, false]);

    await card.getByRole("button", { name: "Pause" }).click();
    await page.clock.runFor(100);
    await card.waitFor({ state: "detached" });
    const paused = row(list(page), title);
    assert.deepEqual(await metaTexts(paused), ["Hillside", "Today", "52m of 1h 30m", "2", "1"]);
    assert.equal(await paused.getByRole("button", { name: "Start timer" }).count(), 1);

    await paused.getByRole("button", { name: "Start timer" }).click();
    await page.clock.runFor(100);
    await card.getByRole("button", { name: "Done" }).click();
    await page.clock.runFor(100);
    await card.waitFor({ state: "detached" });
    assert.equal(await fold(page, "Done today").locator(".fold-count").innerText(), "3");
    assert.equal(await row(list(page), title).count(), 0);
    await close();
  });

  test("a card past its estimate fills its bar in the warning colour", async () => {
    const started = at(9);
    const { page, close } = await open("?demo", {
      bridge: { plan_list_tasks: () => [taskRecord(1, { title: "Long call", estimate_minutes: 30, timer_started_at: started })] },
    });
    const bar = page.getByRole("region", { name: "Working on Long call" }).locator(".timer-bar");
    await bar.waitFor();
    assert.deepEqual(await bar.evaluate((el) => [el.value, el.max, el.classList.contains("over")]), [1800, 1800, true]);
    assert.equal(await list(page).innerText(), "Everything else for today is done.");
    await close();
  });

  test("Do today moves a this-week task into the list", async () => {
    const { page, close } = await open("?demo");
    const later = fold(page, "Later this week");
    await later.locator("summary").click();
    await row(later, "Update the portfolio site").getByRole("button", { name: "Do today" }).click();
    await row(list(page), "Update the portfolio site").waitFor();
    assert.equal(await later.locator(".fold-count").innerText(), "1");
    assert.match(await page.locator(".today-head p").innerText(), /^6 tasks left · about 4h 5m of work/);
    await close();
  });
});

describe("quick add inside the desktop window", () => {
  test("sends the text as typed to today, never a blank one, and empties the field", async () => {
    const created = taskRecord(40, { title: "Water the plants" });
    const { page, close, bridge } = await open("", { bridge: { plan_create_task: () => created } });
    const input = page.getByRole("textbox", { name: "New task" });
    await input.waitFor();
    assert.equal(await input.getAttribute("placeholder"), "What do you want to get done today?");
    const add = page.getByRole("button", { name: "Add", exact: true });
    await input.fill("   ");
    assert.equal(await add.isDisabled(), true);
    await input.press("Enter");
    await input.fill("  Water the plants ");
    await add.click();
    await row(list(page), "Water the plants").waitFor();
    assert.equal(await input.inputValue(), "");
    assert.deepEqual(bridge.calls("plan_create_task"), [{ title: "  Water the plants ", bucket: "today" }]);
    await close();
  });
});

entryFieldTable(open, {
  label: "New task",
  command: "plan_create_task",
  show: (page) => goTo(page, /^Today/),
  shown: (page) => list(page).locator(".task-title").allInnerTexts(),
  leaves: { "the sidebar": (page) => goTo(page, "Board") },
  looks: { frame: ".ws-content", shot: "today" },
});

describe("the empty sample plan", () => {
  test("a clear day, then one task, then all done", async () => {
    const { page, close, failures } = await open("?demo=new");
    await list(page).waitFor();
    assert.equal(await page.locator(".today-head p").innerText(), "Nothing planned yet");
    assert.equal(await page.locator(".today-note").count(), 0);
    assert.equal(await list(page).getByRole("progressbar").count(), 0);
    assert.equal(await list(page).locator(".qlm-empty-title").innerText(), "A clear day");
    assert.equal(await list(page).locator(".qlm-empty-description").innerText(), "Add what you want to get done above.");
    assert.equal(await page.locator("details.fold").count(), 0);
    await shot(page, "today-empty");

    const input = page.getByRole("textbox", { name: "New task" });
    await input.fill("Water the plants");
    await input.press("Enter");
    await row(list(page), "Water the plants").waitFor();
    assert.equal(await page.locator(".today-head p").innerText(), "1 task left");
    await row(list(page), "Water the plants").getByRole("button", { name: "Mark “Water the plants” done" }).click();
    await list(page).locator(".qlm-empty-title").filter({ hasText: "All done for today" }).waitFor();
    assert.equal(await list(page).locator(".qlm-empty-description").innerText(), "Nice work. Pull something in from this week if you have time.");
    assert.equal(await page.locator(".today-head p").innerText(), "All done · 1 done");
    assert.deepEqual(await list(page).getByRole("progressbar").evaluate((el) => [el.value, el.max]), [1, 1]);
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("how Today looks", () => {
  for (const look of LOOKS) {
    test(`at ${look.width} px, ${look.colorScheme}`, async () => {
      const { page, close } = await open("?demo", look);
      await list(page).waitFor();
      await shot(page, `today-${look.name}`);
      for (const name of ["Done today", "Later this week"]) await fold(page, name).locator("summary").click();
      await page.mouse.move(0, 0);
      await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await shot(page, `today-${look.name}-folds`);
      assert.deepEqual(await spills(page, ".today"), []);
      await close();
    });
  }

  test("long titles are cut with an ellipsis at the narrowest window", async () => {
    const long = "Gather every receipt of the quarter for the accountant, sorted by supplier and month, scanned and filed";
    const tasks = [
      taskRecord(1, {
        title: long,
        project: "A project with a rather long name",
        priority: "urgent",
        status: "waiting",
        due_at: at(-24),
        estimate_minutes: 95,
        remind_at: at(15),
      }),
      taskRecord(2, { title: `${long} twice`, timer_started_at: at(9, 30), estimate_minutes: 20 }),
      taskRecord(3, { title: `${long} for later`, bucket: "this_week", due_at: at(24 * 3) }),
    ];
    const { page, close } = await open("", { width: 860, bridge: { plan_list_tasks: () => tasks } });
    await list(page).waitFor();
    await fold(page, "Later this week").locator("summary").click();
    await page.mouse.move(0, 0);
    await shot(page, "today-long-titles", { fullPage: true });
    const cut = (locator) => locator.evaluate((el) => el.scrollWidth > el.clientWidth);
    assert.equal(await cut(row(list(page), long).locator(".task-title")), true);
    assert.equal(await cut(row(fold(page, "Later this week"), `${long} for later`).locator(".task-title")), true);
    assert.equal(await cut(page.locator(".today-note").first()), true);
    assert.deepEqual(await spills(page, ".today"), []);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
    await close();
  });
});
