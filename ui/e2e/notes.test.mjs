// Notes and Activity in Debian's Chromium: the sample plan on Wednesday 4 March 2026 at 10:00 in
// Berlin, the empty sample plan, and, through the recording bridge, the paths of the desktop window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { entryFieldTable } from "./entryFields.mjs";
import { LOOKS, goTo, pageHarness, panelTitled as panel, shot, spills, taskRecord, until } from "./harness.mjs";

const { open } = pageHarness();

const input = (page) => page.getByRole("textbox", { name: "New quick note" });
const noteRows = (page) => panel(page, "Quick notes").locator(".notes > li");
// Each row's body and time, as shown.
const noteTexts = (page) =>
  noteRows(page).evaluateAll((rows) => rows.map((row) => [...row.querySelector(".note-text").children].map((c) => c.innerText)));
const noteRow = (page, body) => noteRows(page).filter({ has: page.locator("p", { hasText: body }) });
const activity = (page) => panel(page, "Activity");
const activityTexts = (page) => activity(page).locator(".activity-text").allInnerTexts();
const toast = (page) => page.locator(".qlm-toast");
const sheetTitle = (page) => page.getByRole("dialog", { name: "Task" }).getByRole("textbox", { name: "Title" });
const toastText = async (page) => [
  await toast(page).locator(".qlm-toast-title").innerText(),
  await toast(page).locator(".qlm-toast-description").innerText(),
];

async function showNotes(page) {
  await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
  await goTo(page, "Notes");
  await panel(page, "Quick notes").waitFor();
}

async function openNotes(search, options) {
  const opened = await open(search, options);
  await showNotes(opened.page);
  return opened;
}

describe("the sample plan at 10:00 on a Wednesday", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await openNotes("?demo"));
    await activity(page).locator(".activity > li").first().waitFor();
  });
  after(() => close());

  test("the open notes, newest first, with when each was jotted", async () => {
    assert.deepEqual(await noteTexts(page), [
      ["Ask Dana whether the culvert sizes changed after the survey.", "Today, 9:20 AM"],
      ["Idea: monthly summary email for clients", "Today, 5:00 AM"],
    ]);
    assert.equal(await input(page).getAttribute("placeholder"), "Jot something down");
    for (const body of ["Ask Dana", "Idea:"]) {
      const row = noteRow(page, body);
      assert.deepEqual(await row.getByRole("button").evaluateAll((buttons) => buttons.map((b) => b.ariaLabel)), [
        "Make it a task for today",
        "Clear note",
      ]);
    }
  });

  test("the activity, newest first; every sentence of a listed task is a link to it", async () => {
    assert.deepEqual(await activityTexts(page), [
      "Moved “Review drainage estimate for Hillside” to In progress\nToday, 9:46 AM",
      "Moved “Reply to the Hillside site inspection report” to Done\nToday, 8:00 AM",
      "Moved “Renew domain” to Done\nToday, 5:00 AM",
    ]);
    assert.equal(await activity(page).locator(".activity-text > button.link-button").count(), 3);
    assert.equal(await activity(page).locator(".activity-dot").count(), 3);
  });

  test("the two panels stand side by side, 1.6 to 1, tops aligned", async () => {
    const [notes, log] = await Promise.all([panel(page, "Quick notes").boundingBox(), activity(page).boundingBox()]);
    assert.equal(notes.y, log.y);
    assert.equal(Math.round(log.x - (notes.x + notes.width)), 20);
    assert.ok(Math.abs(notes.width / log.width - 1.6) < 0.01, `${notes.width} / ${log.width}`);
    assert.deepEqual(failures, []);
  });
});

describe("quick notes", () => {
  test("a note goes on top and empties the input; a blank one stays in the input", async () => {
    const { page, close, failures } = await openNotes("?demo");
    await noteRows(page).first().waitFor();
    await input(page).fill("Call Dana back about the culvert");
    await input(page).press("Enter");
    await noteRow(page, "Call Dana back").waitFor();
    assert.equal(await input(page).inputValue(), "");
    assert.deepEqual((await noteTexts(page))[0], ["Call Dana back about the culvert", "Today, 10:00 AM"]);
    assert.equal((await noteTexts(page)).length, 3);

    await input(page).fill("   ");
    await input(page).press("Enter");
    assert.equal(await input(page).inputValue(), "   ");
    assert.equal((await noteTexts(page)).length, 3);
    assert.equal(await toast(page).count(), 0);
    assert.deepEqual(failures, []);
    await close();
  });

  test("Clear note takes the note off the list", async () => {
    const { page, close } = await openNotes("?demo");
    await noteRow(page, "Idea:").getByRole("button", { name: "Clear note" }).click();
    await noteRow(page, "Idea:").waitFor({ state: "detached" });
    assert.deepEqual(await noteTexts(page), [["Ask Dana whether the culvert sizes changed after the survey.", "Today, 9:20 AM"]]);
    await close();
  });

  test("Make it a task for today toasts Added to today, Open opens the task, and it is on Today", async () => {
    const { page, close } = await openNotes("?demo");
    await noteRow(page, "Idea:").getByRole("button", { name: "Make it a task for today" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastText(page), ["Added to today", "Idea: monthly summary email for clients"]);
    assert.equal(await noteRow(page, "Idea:").count(), 0);
    await toast(page).getByRole("button", { name: "Open" }).click();
    await sheetTitle(page).waitFor();
    assert.equal(await sheetTitle(page).inputValue(), "Idea: monthly summary email for clients");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Task" }).waitFor({ state: "detached" });
    // The task list is read again: the new task counts on Today and makes its own sentence.
    await page.waitForFunction(() => document.querySelector(".ws-count")?.textContent === "6");
    await activity(page).getByRole("button", { name: "Added “Idea: monthly summary email for clients”" }).waitFor();
    await goTo(page, /^Today/);
    await page
      .getByRole("region", { name: "Today" })
      .getByRole("button", { name: "Idea: monthly summary email for clients", exact: true })
      .waitFor();
    await close();
  });

  test("a task marked done on Today shows its sentence on top of the activity, which opens the task", async () => {
    const { page, close } = await openNotes("?demo");
    await goTo(page, /^Today/);
    await page.getByRole("button", { name: "Mark “Call the landlord about the lease renewal” done" }).click();
    await toast(page).filter({ hasText: "Done" }).waitFor();
    await goTo(page, "Notes");
    await activity(page).getByRole("button", { name: "Moved “Call the landlord about the lease renewal” to Done" }).waitFor();
    assert.equal((await activityTexts(page))[0], "Moved “Call the landlord about the lease renewal” to Done\nToday, 10:00 AM");
    await activity(page).getByRole("button", { name: "Moved “Call the landlord about the lease renewal” to Done" }).click();
    await sheetTitle(page).waitFor();
    assert.equal(await sheetTitle(page).inputValue(), "Call the landlord about the lease renewal");
    await close();
  });
});

describe("the empty sample plan", () => {
  test("shows the line under the input and No activity yet", async () => {
    const { page, close, failures } = await openNotes("?demo=new");
    const empty = panel(page, "Quick notes").locator("p.muted");
    await empty.waitFor();
    assert.equal(await empty.innerText(), "Ideas, reminders, things to follow up. Turn any of them into a task later.");
    assert.equal(await noteRows(page).count(), 0);
    assert.equal(await activity(page).locator(".qlm-empty-title").innerText(), "No activity yet");
    assert.equal(await activity(page).locator(".qlm-empty-description").innerText(), "Tasks you add, start and finish show up here.");
    await shot(page, "notes-empty");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("inside the desktop window", () => {
  test("sentences link only to listed tasks, and the list's changes read them again", async () => {
    let tasks = [taskRecord(7, { title: "Call the bank" })];
    let entries = [
      { id: 3, at: 1772611200, task_id: 7, summary: "Added “Call the bank”" },
      { id: 2, at: 1772528400, task_id: 99, summary: "Moved “Old errand” to Done" },
      { id: 1, at: 1772020800, task_id: null, summary: "Deleted “Spam”" },
    ];
    const { page, close, bridge } = await openNotes("", {
      bridge: { plan_list_tasks: () => tasks, plan_list_notes: () => [], plan_activity: () => entries },
    });
    await activity(page).getByText("Deleted “Spam”").waitFor();
    // 9:00 today, 8:00 yesterday, and a date beyond the last week.
    assert.deepEqual(await activityTexts(page), [
      "Added “Call the bank”\nToday, 9:00 AM",
      "Moved “Old errand” to Done\nYesterday, 10:00 AM",
      "Deleted “Spam”\nFeb 25",
    ]);
    assert.deepEqual(await activity(page).locator("button").allInnerTexts(), ["Added “Call the bank”"]);
    assert.deepEqual(bridge.calls("plan_activity"), [{ limit: 60 }]);

    // The task of the second sentence comes back to the list: the list changes, the activity is read again.
    await until("the page to listen", () => bridge.listeners.length > 0);
    tasks = [...tasks, taskRecord(99, { title: "Old errand", status: "done" })];
    entries = [{ id: 4, at: 1772614800, task_id: 99, summary: "Moved “Old errand” to To do" }, ...entries];
    await bridge.emit("plan-updated");
    await activity(page).getByRole("button", { name: "Moved “Old errand” to To do" }).waitFor();
    assert.deepEqual(await activity(page).locator("button").allInnerTexts(), [
      "Moved “Old errand” to To do",
      "Added “Call the bank”",
      "Moved “Old errand” to Done",
    ]);
    assert.equal(bridge.calls("plan_activity").length, 2);
    await close();
  });

  test("a blank note is never sent; a note keeps its line breaks; a refused one keeps its text", async () => {
    let notes = [{ id: 1, body: "Agenda:\n- budget\n- hiring", created_at: 1772611200, done_at: null }];
    const { page, close, bridge } = await openNotes("", {
      bridge: {
        plan_list_notes: () => notes,
        plan_add_note: ({ body }) => {
          if (body === "database") throw "database is locked";
          notes = [{ id: 2, body: body.trim(), created_at: 1772614800, done_at: null }, ...notes];
          return notes;
        },
      },
    });
    await noteRow(page, "Agenda:").waitFor();
    assert.equal(await noteRow(page, "Agenda:").locator("p").innerText(), "Agenda:\n- budget\n- hiring");

    await input(page).fill(" \t ");
    await input(page).press("Enter");
    await input(page).fill("  Ring the printer people ");
    await input(page).press("Enter");
    await noteRow(page, "Ring the printer people").waitFor();
    assert.deepEqual(bridge.calls("plan_add_note"), [{ body: "  Ring the printer people " }]);

    await input(page).fill("database");
    await input(page).press("Enter");
    await toast(page).waitFor();
    assert.deepEqual(await toastText(page), ["Couldn't save the note", "database is locked"]);
    assert.equal(await input(page).inputValue(), "database");
    assert.equal(await noteRows(page).count(), 2);
    await close();
  });
});

entryFieldTable(open, {
  label: "New quick note",
  command: "plan_add_note",
  show: showNotes,
  // Newest first on the page.
  shown: async (page) => (await noteRows(page).locator("p").allInnerTexts()).reverse(),
  leaves: { "the sidebar": (page) => goTo(page, /^Today/) },
});

describe("how Notes looks", () => {
  for (const { width, height, colorScheme, name } of LOOKS) {
    test(`at ${width} px, ${colorScheme}`, async () => {
      const { page, close } = await openNotes("?demo", { width, height, colorScheme });
      await activity(page).locator(".activity > li").first().waitFor();
      await input(page).fill("A rather long note with a very-long-word-that-has-no-break-in-it-at-all-anywhere-whatsoever-really");
      await input(page).press("Enter");
      await noteRow(page, "A rather long note").waitFor();
      await page.mouse.move(0, 0);
      await shot(page, `notes-${name}`);
      // Every block of the view stays inside the content column.
      assert.deepEqual(await spills(page, ".ws-content"), []);
      const [notes, log] = await Promise.all([panel(page, "Quick notes").boundingBox(), activity(page).boundingBox()]);
      // At 1080 px and narrower the panels stack.
      assert.equal(log.y > notes.y + notes.height, width <= 1080);
      await close();
    });
  }
});
