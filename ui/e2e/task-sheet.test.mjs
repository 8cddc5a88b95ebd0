// The task sheet in Debian's Chromium: opened from Today, on the sample plan and, through the
// recording bridge, on a task whose every change the test sees go out. Its text fields, status, grid
// and reminder, and the page behind it; files, updates and its looks are in task-sheet-files.test.mjs.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, chooseOption, holdsFocus, pageHarness, settled, taskRecord, until } from "./harness.mjs";
import {
  T0,
  countToasts,
  heldSaves,
  patches,
  sheet,
  sheetOpen,
  sheetOpener,
  state,
  toast,
  toastTexts,
  valueFieldCase,
} from "./taskSheet.mjs";

const { open } = pageHarness();
const openOnTask = sheetOpener(open);

describe("text fields", () => {
  test("the title is saved on Enter and on leaving, a blank one is refused, Escape puts the stored one back", async () => {
    const { page, bridge, close, failures } = await openOnTask();
    const title = sheet(page).getByRole("textbox", { name: "Title" });
    const focused = () => title.evaluate((el) => el === document.activeElement);

    await title.fill("Call the bank about the loan");
    await title.press("Enter");
    // Enter saves and leaves the focus in the field.
    await until("the first save", () => bridge.calls("plan_update_task").length === 1);
    assert.equal(await focused(), true);
    await title.click();
    await title.fill("Call the bank at nine ");
    await sheet(page).getByRole("combobox", { name: "Project" }).click();
    await until("two saves", () => bridge.calls("plan_update_task").length === 2);
    // Sent as typed: the native side trims.
    assert.deepEqual(patches(bridge), [{ title: "Call the bank about the loan" }, { title: "Call the bank at nine " }]);

    await title.fill("");
    await title.press("Enter");
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't save the change", "Give the task a name."]);
    // The refused text stays in the field until the stored title changes.
    assert.equal(await title.inputValue(), "");

    await title.click();
    await title.press("Escape");
    assert.equal(await title.inputValue(), "Call the bank at nine ");
    assert.equal(await focused(), true);
    assert.equal(await sheetOpen(page), true);
    await title.fill("Call the bank never");
    await title.press("Escape");
    assert.equal(await title.inputValue(), "Call the bank at nine ");
    assert.equal(await sheetOpen(page), true);
    await title.blur();
    assert.equal(bridge.calls("plan_update_task").length, 3);
    assert.deepEqual(failures, []);
    await close();
  });

  test("project with the known projects as suggestions, and notes over several lines", async () => {
    const others = [taskRecord(2, { project: "Office", bucket: "backlog" }), taskRecord(3, { project: "Billing", bucket: "backlog" })];
    const { page, bridge, close } = await openOnTask(
      { project: "Hillside" },
      { plan_list_tasks: () => [state.task, ...others] },
    );
    // A text input with suggestions is a combo box.
    const project = sheet(page).getByRole("combobox", { name: "Project" });
    assert.equal(await project.getAttribute("placeholder"), "Client, area or project");
    assert.equal(await project.getAttribute("list"), "plan-projects");
    assert.deepEqual(await page.locator("datalist#plan-projects option").evaluateAll((os) => os.map((o) => o.value)), [
      "Billing",
      "Hillside",
      "Office",
    ]);
    await project.fill("Office");
    await project.press("Enter");

    const notes = sheet(page).getByRole("textbox", { name: "Notes" });
    assert.equal(await notes.getAttribute("placeholder"), "Details, links, next steps");
    assert.equal(await notes.getAttribute("rows"), "4");
    await notes.fill("First line");
    await notes.press("Enter");
    await notes.pressSequentially("second line");
    assert.equal(bridge.calls("plan_update_task").length, 1);
    await notes.blur();
    await until("the notes", () => bridge.calls("plan_update_task").length === 2);
    assert.deepEqual(patches(bridge), [{ project: "Office" }, { notes: "First line\nsecond line" }]);
    await close();
  });
});

describe("a title the plan refuses", () => {
  for (const closeBy of ["Close", "Escape"]) {
    test(`is told once and marked, never sent again; closed by ${closeBy}, the stored title stands, unmarked`, async () => {
      const { page, bridge, close, failures } = await openOnTask();
      const told = await countToasts(page);
      const title = sheet(page).getByRole("textbox", { name: "Title" });
      const field = title.locator("xpath=ancestor::*[contains(@class, 'qlm-field')][1]");
      await title.fill("");
      await title.press("Tab");
      await field.getByText("Not saved. Give the task a name.").waitFor();
      // Neither a commit of the same text nor leaving again sends it.
      await title.press("Enter");
      await title.press("Tab");
      await bridge.answered();
      assert.deepEqual(patches(bridge), [{ title: "" }]);
      if (closeBy === "Close") await sheet(page).getByRole("button", { name: "Close" }).click();
      else {
        await sheet(page).getByRole("group", { name: "Status" }).getByRole("button").first().focus();
        await page.keyboard.press("Escape");
      }
      await sheet(page).waitFor({ state: "detached" });
      await page.getByRole("button", { name: "Call the bank", exact: true }).click();
      await sheet(page).waitFor();
      assert.equal(await title.inputValue(), "Call the bank");
      assert.equal(await field.getByText(/Not saved/).count(), 0);
      await page.keyboard.press("Escape");
      await sheet(page).waitFor({ state: "detached" });
      // Not after a listing, nor at the closed sheets' retry.
      await bridge.emit("plan-updated");
      await page.clock.fastForward(31_000);
      await bridge.answered();
      assert.deepEqual(patches(bridge), [{ title: "" }]);
      assert.deepEqual(await told(), ["Couldn't save the changeGive the task a name."]);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

describe("Escape after Enter while that save waits", () => {
  for (const { label, type, shown } of [
    { label: "Title", type: (page, input) => input.fill("Call the bank at nine"), shown: "Call the bank at nine" },
    { label: "Due", type: (page) => page.keyboard.type("03142026"), shown: "2026-03-14" },
  ]) {
    test(`${label}: nothing of the user's to put back, the field keeps what it stores as the sheet closes`, async () => {
      const saves = heldSaves();
      const { page, bridge, close, failures } = await openOnTask({}, { plan_update_task: saves.answer });
      const input = sheet(page).getByLabel(label, { exact: true });
      await input.focus();
      await type(page, input);
      await page.keyboard.press("Enter");
      await until("the save", () => bridge.calls("plan_update_task").length === 1);
      // Every value the field shows, frame by frame, until the sheet has gone.
      await input.evaluate((el) => {
        window.__shown = [];
        const look = () => {
          window.__shown.push(el.value);
          if (el.isConnected) requestAnimationFrame(look);
        };
        look();
      });
      await page.keyboard.press("Escape");
      await sheet(page).waitFor({ state: "detached" });
      assert.deepEqual([...new Set(await page.evaluate(() => window.__shown))], [shown]);
      saves.store();
      await bridge.answered();
      await page.getByRole("button", { name: state.task.title, exact: true }).click();
      assert.equal(await sheet(page).getByLabel(label, { exact: true }).inputValue(), shown);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

// Title, Project and Notes through saves that wait, fail, and meet a change made elsewhere; Due and
// Remind me go the same way in typed-dates.test.mjs.
// A single line is committed with Enter and typed on where it stands.
const line = { typeOn: (page) => page.keyboard.type("Y"), commit: (page, input) => input.press("Enter") };
const textFields = [
  {
    ...line,
    label: "Title",
    values: ["Call the bank about the loan", "Call the bank about the renewal X", "Call the bank about the renewal XY", "Call the bank at nine", "Call the bank typed2", "Call the bank on Friday"],
    closeBy: "Close",
    retry: "close",
  },
  { ...line, label: "Project", values: ["Office", "Billing X", "Billing XY", "Hillside", "Home typed2", "Garden"], closeBy: "scrim", retry: "listing" },
  {
    label: "Notes",
    values: ["Ring first\nthen mail", "Ask for the form", "Ask for the form, signed", "Bring the card", "Mine typed2", "Call back at 4"],
    theirs: ["Changed elsewhere\nin two lines", "Changed elsewhere…"],
    // Left and come back to: Enter in Notes is a new line.
    typeOn: (page, input) => input.focus().then(() => input.press("Control+End")).then(() => page.keyboard.type(", signed")),
    commit: (page, input) => input.press("Tab"),
    closeBy: "Escape",
    retry: "close",
  },
];

describe("value fields while their saves wait, fail and meet changes made elsewhere", () => {
  for (const field of textFields) {
    test(`${field.label}: sent once, typing kept over answers and changes elsewhere, a failed save kept through closing`, () =>
      valueFieldCase(openOnTask, {
        theirs: ["Changed elsewhere", "Changed elsewhere"],
        ...field,
        key: field.label.toLowerCase(),
        values: field.values.map((text) => [text, text]),
        write: (page, input, [text]) => input.fill(text),
        leave: (page, input) => input.press("Tab"),
      }));
  }
});

describe("status, grid and reminder", () => {
  test("a status pill sends its status, also the current one again", async () => {
    const { page, bridge, close } = await openOnTask({ status: "todo" });
    const pills = sheet(page).getByRole("group", { name: "Status" }).getByRole("button");
    assert.deepEqual(await pills.allInnerTexts(), ["To do", "In progress", "Waiting", "Done"]);
    const pressed = () => pills.evaluateAll((bs) => bs.filter((b) => b.ariaPressed === "true").map((b) => b.textContent));
    assert.deepEqual(await pressed(), ["To do"]);
    await pills.filter({ hasText: "Waiting" }).click();
    await page.waitForFunction(() => document.querySelector(".status-pills [aria-pressed=true]")?.textContent === "Waiting");
    await pills.filter({ hasText: "Waiting" }).click();
    await until("the second send", () => bridge.calls("plan_update_task").length === 2);
    assert.deepEqual(patches(bridge), [{ status: "waiting" }, { status: "waiting" }]);
    // A pressed pill is filled in its tone's colour with a white label.
    assert.equal(await pills.filter({ hasText: "Waiting" }).evaluate((b) => getComputedStyle(b).color), "rgb(255, 255, 255)");
    await close();
  });

  test("a done task has no timer button and its pills reopen it", async () => {
    const { page, bridge, close } = await openOnTask(
      { status: "done", tracked_seconds: 1500, completed_at: T0 - 600 },
      {},
      { fold: "Done today" },
    );
    const card = sheet(page).getByRole("region", { name: "Timer" });
    assert.equal(await card.locator(".timer-value").innerText(), "25m");
    assert.equal(await card.getByRole("button").count(), 0);
    await sheet(page).getByRole("group", { name: "Status" }).getByRole("button", { name: "To do" }).click();
    await card.getByRole("button", { name: "Start" }).waitFor();
    assert.deepEqual(patches(bridge), [{ status: "todo" }]);
    await close();
  });

  test("Due sends 17:00 local time of the chosen day, and null when emptied", async () => {
    const { page, bridge, close } = await openOnTask();
    const due = sheet(page).getByLabel("Due", { exact: true });
    assert.equal(await due.inputValue(), "");
    // Berlin: UTC+1 in winter, UTC+2 from 29 March 2026, the day the clocks change.
    for (const [day, utcHour] of [
      ["2026-03-14", 16],
      ["2026-03-29", 15],
    ]) {
      await due.fill(day);
      await page.waitForFunction((d) => document.querySelector('.sheet-grid input[type="date"]').value === d, day);
      const [y, m, d] = day.split("-").map(Number);
      assert.deepEqual(patches(bridge).at(-1), { due_at: Date.UTC(y, m - 1, d, utcHour) / 1000 });
    }
    await due.fill("");
    await until("the emptied due day", () => bridge.calls("plan_update_task").length === 3);
    assert.deepEqual(patches(bridge).at(-1), { due_at: null });
    await close();
  });

  test("Priority, When and Estimate send what is chosen; an estimate outside the list is the last option", async () => {
    const { page, bridge, close } = await openOnTask({ estimate_minutes: 25 });
    const choose = async (field, option) => {
      await sheet(page).getByRole("combobox", { name: field }).click();
      await chooseOption(page, option);
      await page.getByRole("listbox").waitFor({ state: "detached" });
    };
    const estimate = sheet(page).getByRole("combobox", { name: "Estimate" });
    assert.equal(await estimate.innerText(), "25m");
    await estimate.click();
    await page.getByRole("option", { name: "25m", exact: true }).waitFor();
    assert.deepEqual(await page.getByRole("option").allInnerTexts(), [
      "No estimate",
      "15 minutes",
      "30 minutes",
      "45 minutes",
      "1 hour",
      "1.5 hours",
      "2 hours",
      "3 hours",
      "4 hours",
      "A full day",
      "25m",
    ]);
    assert.equal(await page.getByRole("option", { name: "25m" }).getAttribute("aria-selected"), "true");
    await page.keyboard.press("Escape");
    // Escape closes the list, not the sheet.
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal(await sheetOpen(page), true);

    await choose("Estimate", "2 hours");
    await page.waitForFunction(() => document.querySelectorAll(".qlm-select-value")[2]?.textContent === "2 hours");
    await choose("Estimate", "No estimate");
    await choose("Priority", "Urgent");
    await choose("When", "Next week");
    await until("four changes", () => bridge.calls("plan_update_task").length === 4);
    assert.deepEqual(patches(bridge), [
      { estimate_minutes: 120 },
      { estimate_minutes: null },
      { priority: "urgent" },
      { bucket: "next_week" },
    ]);
    assert.equal(await sheetOpen(page), true);
    await close();
  });

  test("the reminder: chips, both hints, and No reminder only while one is set", async () => {
    // The clock stands at 10:15:30 until the test moves it, less than a second in all.
    const at = new Date(WEDNESDAY_10.getTime() + 15.5 * 60_000);
    const { page, bridge, close } = await openOnTask({ remind_at: T0 - 600 }, {}, { at, paused: true });
    await page.clock.runFor(500);
    const block = sheet(page).locator(".reminder-field");
    const chips = block.locator(".chip");
    const hint = block.locator(".qlm-field-description");
    const input = block.getByLabel("Remind me");
    assert.equal(await input.inputValue(), "2026-03-04T09:50");
    assert.equal(await hint.innerText(), "This reminder has gone off.");
    assert.deepEqual(await chips.allInnerTexts(), ["In 1 hour", "Tomorrow 9 AM", "No reminder"]);

    await chips.filter({ hasText: "No reminder" }).click();
    await until("no reminder", () => bridge.calls("plan_update_task").length === 1);
    await page.clock.runFor(100);
    await chips.filter({ hasText: "No reminder" }).waitFor({ state: "detached" });
    assert.equal(await hint.count(), 0);
    assert.equal(await input.inputValue(), "");

    await chips.filter({ hasText: "In 1 hour" }).click();
    await until("in an hour", () => bridge.calls("plan_update_task").length === 2);
    await page.clock.runFor(100);
    await hint.waitFor();
    assert.equal(await hint.innerText(), "You'll get a notification on this computer.");
    assert.deepEqual(await chips.allInnerTexts(), ["In 1 hour", "Tomorrow 9 AM", "No reminder"]);
    assert.equal(await input.inputValue(), "2026-03-04T11:15");
    await chips.filter({ hasText: "Tomorrow 9 AM" }).click();
    await until("tomorrow", () => bridge.calls("plan_update_task").length === 3);
    await input.fill("2026-03-06T14:30");
    await until("the typed time", () => bridge.calls("plan_update_task").length === 4);
    await page.clock.runFor(100);
    await input.fill("");
    await until("the emptied time", () => bridge.calls("plan_update_task").length === 5);

    // "In 1 hour" at 10:15:30.6 is 11:15:30; "Tomorrow 9 AM" is 9:00 on Thursday.
    assert.deepEqual(patches(bridge), [
      { remind_at: null },
      { remind_at: Date.UTC(2026, 2, 4, 10, 15, 30) / 1000 },
      { remind_at: Date.UTC(2026, 2, 5, 8) / 1000 },
      { remind_at: Date.UTC(2026, 2, 6, 13, 30) / 1000 },
      { remind_at: null },
    ]);
    await close();
  });
});

test("a reminder chip clicked after typing a time stands still from the press to the release, and its time is stored last", async () => {
  const { page, bridge, close, failures } = await openOnTask();
  const block = sheet(page).locator(".reminder-field");
  const chip = block.locator(".chip", { hasText: "In 1 hour" });
  await block.getByLabel("Remind me").focus();
  await page.keyboard.type("12172030");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.type("0930A");
  const pressed = await chip.boundingBox();
  await page.mouse.move(pressed.x + pressed.width / 2, pressed.y + pressed.height / 2);
  await page.mouse.down();
  // What leaving the field sent, had it sent anything, has been answered and shown.
  await bridge.answered();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  assert.deepEqual(await chip.boundingBox(), pressed, "the chip moved under the pointer");
  await page.mouse.up();
  await until("the chip's time", () => patches(bridge).at(-1)?.remind_at === T0 + 3600);
  await bridge.answered();
  // The typed time goes out as the field is left, at the release; the chip's follows it.
  assert.deepEqual(patches(bridge), [{ remind_at: Date.UTC(2030, 11, 17, 8, 30) / 1000 }, { remind_at: T0 + 3600 }]);
  assert.equal(state.task.remind_at, T0 + 3600);
  assert.equal(await block.getByLabel("Remind me").inputValue(), "2026-03-04T11:00");
  assert.deepEqual(failures, []);
  await close();
});

describe("the page behind the open sheet", () => {
  const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const scrolled = (page) => page.evaluate(() => document.scrollingElement.scrollTop);

  test("stays put under the wheel, the scroll keys and any other scroll, keeps its width, and focus stays in the sheet", async () => {
    const { page, close } = await open("?demo", { height: 420 });
    const row = page.locator(".today .task-row .task-title").first();
    await row.waitFor();
    const width = await page.evaluate(() => document.documentElement.clientWidth);
    await page.evaluate(() => document.scrollingElement.scrollTo(0, 40));
    // Clicked where it stands, so that the page is not scrolled to it first.
    await row.evaluate((el) => el.click());
    await page.waitForFunction(() => document.querySelector(".task-sheet")?.hasAttribute("data-open"));
    assert.equal(await scrolled(page), 40);
    const box = await sheet(page).boundingBox();
    const pill = sheet(page).getByRole("group", { name: "Status" }).getByRole("button").first();
    const cases = [
      // What a drag of the scroll bar does; this browser shows none to drag.
      ["a scroll that reaches the document itself", () => page.evaluate(() => (document.scrollingElement.scrollTop = 300))],
      ["the wheel over the scrim", () => page.mouse.move(100, 200).then(() => page.mouse.wheel(0, 600))],
      ["the wheel over the sheet, past its end", () => page.mouse.move(box.x + 40, box.y + 40).then(() => page.mouse.wheel(0, 5000))],
      ["the wheel upwards over the sheet", () => page.mouse.wheel(0, -5000)],
      ["PageDown on a button", () => pill.focus().then(() => page.keyboard.press("PageDown"))],
      ["End on a button", () => page.keyboard.press("End")],
      ["ArrowDown on the sheet", () => sheet(page).focus().then(() => page.keyboard.press("ArrowDown"))],
      ["Space on the sheet", () => page.keyboard.press(" ")],
    ];
    for (const [name, act] of cases) {
      await act();
      await frames(page);
      await frames(page);
      assert.equal(await scrolled(page), 40, `${name} scrolled the page`);
    }
    assert.equal(await page.evaluate(() => document.documentElement.clientWidth), width, "the page's width moved");
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press("Tab");
      assert.ok(await holdsFocus(page, ".task-sheet"), `focus left the sheet after ${i + 1} Tabs`);
    }
    assert.equal(await page.locator(".ws").evaluate((el) => el.closest("[data-base-ui-inert], [aria-hidden='true'], [inert]") !== null), true);

    // Once it has closed, the same wheel scrolls the page: the cases above could have failed.
    await pill.focus();
    await page.keyboard.press("Escape");
    await sheet(page).waitFor({ state: "detached" });
    await page.mouse.move(100, 200);
    await page.mouse.wheel(0, 600);
    await page.waitForFunction(() => document.scrollingElement.scrollTop > 40);
    await close();
  });
});

describe("failures over the open sheet", () => {
  test("their toasts reach assistive technology and the keyboard: alerts, neither hidden nor inert, also one standing as the sheet opened; F6 and Tab reach Dismiss", async () => {
    const { page, close, failures } = await open("", {
      bridge: {
        plan_list_tasks: () => [taskRecord(1, { title: "Call the bank" })],
        plan_toggle_timer: () => Promise.reject("database is locked"),
        plan_update_task: () => Promise.reject("database is locked"),
      },
    });
    // One failure before the sheet opens, one while it is open. The first toast goes five seconds
    // after it came, which on a slow machine can be before the sheet has opened: the pointer rests
    // on it, as a user reading it, which keeps it standing, and the rest is done by keyboard.
    await page.getByRole("button", { name: "Start timer" }).click();
    await toast(page).waitFor();
    await toast(page).hover();
    await page.getByRole("button", { name: "Call the bank", exact: true }).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelector(".task-sheet")?.hasAttribute("data-open"));
    await settled(page);
    await sheet(page).getByRole("group", { name: "Status" }).getByRole("button", { name: "Waiting" }).focus();
    await page.keyboard.press("Enter");
    await toast(page).nth(1).waitFor();
    const hidden = (els) => els.map((el) => el.closest("[aria-hidden='true'], [inert]") !== null);
    assert.deepEqual(await toast(page).evaluateAll(hidden), [false, false]);
    assert.deepEqual(await toast(page).locator("button[aria-label=Dismiss]").evaluateAll(hidden), [false, false]);
    // Told at once, each by the toast itself: an alert named by its title, with Dismiss inside.
    for (const title of ["Couldn't change the timer", "Couldn't save the change"]) {
      assert.equal(await page.getByRole("alert", { name: title }).getByRole("button", { name: "Dismiss" }).count(), 1, title);
    }
    // F6 takes focus to the toasts, past the sheet's hold; Tab goes to the first toast, then to its
    // Dismiss, which Enter presses.
    await page.keyboard.press("F6");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.matches(".qlm-toast button[aria-label=Dismiss]")), true);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelectorAll(".qlm-toast").length === 1);
    assert.equal(await sheetOpen(page), true);
    assert.deepEqual(failures, []);
    await close();
  });
});
