// The assistant sheet in Debian's Chromium: asking and the proposals in the sample plan, making
// the changes, the request as the desktop window would send it, and a failure outside the demo.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { entryFieldTable, overlayLeaves } from "./entryFields.mjs";
import { LOOKS, WEDNESDAY_10, pageHarness, settled, shot, spills, taskRecord, until } from "./harness.mjs";

const { open } = pageHarness();

/** Friday 6 March 2026, 10:00 in Berlin: the sample answer's Friday routine is due that day. */
const FRIDAY_10 = new Date("2026-03-06T09:00:00Z");

const sheet = (page) => page.locator(".qlm-sheet.ask-sheet");
const prompt = (page) => sheet(page).getByRole("textbox", { name: "Tell Quillmark AI what to plan" });
const button = (page, name) => sheet(page).getByRole("button", { name, exact: true });
const proposals = (page) => sheet(page).getByRole("list", { name: "Proposed changes" }).locator("> li");
const tick = (proposal) => proposal.getByRole("checkbox", { name: "Include this change" });
const makeButton = (page) => sheet(page).locator(".assistant-answer .row .qlm-button").first();
const toast = (page, title) => page.locator(".qlm-toast").filter({ has: page.locator(".qlm-toast-title", { hasText: title }) });

async function openSheet(page) {
  await page.getByRole("button", { name: "Ask AI" }).click();
  await prompt(page).waitFor();
}

/** Title, details and reason of each proposal, as shown. */
const proposalTexts = (page) =>
  proposals(page).evaluateAll((items) =>
    items.map((li) => [...li.querySelectorAll(".assistant-proposal > *")].map((part) => part.textContent)),
  );

const REPLY =
  "I'll put your Thursday meeting with Dana on the plan with a reminder an hour before, move the overdue invoice to the top of today, and add a Friday routine for the weekly client report.";

describe("asking in the sample plan on a Wednesday", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await open("?demo"));
    await openSheet(page);
  });
  after(() => close());

  test("Ask waits for words, and Enter makes a new line", async () => {
    assert.equal(await sheet(page).locator(".qlm-overlay-body p").first().innerText(), "Say what's going on. You'll see every change before it's made.");
    assert.equal(await button(page, "Ask").isDisabled(), true);
    await prompt(page).fill("   \n  ");
    assert.equal(await button(page, "Ask").isDisabled(), true);
    await prompt(page).fill("");
    await prompt(page).pressSequentially("Meet Dana");
    await prompt(page).press("Enter");
    await prompt(page).pressSequentially("Thursday");
    assert.equal(await prompt(page).inputValue(), "Meet Dana\nThursday");
    assert.equal(await button(page, "Ask").isDisabled(), false);
    assert.equal(await sheet(page).locator(".assistant-answer").count(), 0);
  });

  test("a suggestion sends while Ask shows that it waits, then the reply and every proposal ticked", async () => {
    // The clock stands still while the mock answers, so the waiting state can be looked at.
    const now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(now + 1000);
    await button(page, "Plan my day").click();
    assert.equal(await button(page, "Ask").getAttribute("aria-busy"), "true");
    for (const name of ["Plan my day", "What should I do next?", "Move everything overdue to today"]) {
      assert.equal(await button(page, name).isDisabled(), true, name);
    }
    await page.clock.runFor(1000);
    await page.clock.resume();
    await sheet(page).locator(".assistant-answer").waitFor();

    assert.equal(await sheet(page).locator(".assistant-answer > p").innerText(), REPLY);
    // A suggestion sends its own words and leaves what was typed alone.
    assert.equal(await prompt(page).inputValue(), "Meet Dana\nThursday");
    assert.equal(await button(page, "Ask").getAttribute("aria-busy"), null);
    assert.deepEqual(await proposalTexts(page), [
      ["New task: Meet Dana about the culvert sizes", "This week · due Thu, Mar 5 · reminder Tomorrow 1:00 PM · 1h · Hillside", "Meeting on Thursday at 2 PM"],
      ["Change “Send invoice #1042 to Marta”", "Today · Urgent priority", "It's overdue, so do it first today"],
      ["New routine: Send the weekly report to the client", "Fri · at 2:00 PM · 45m · Hillside", "Every Friday at 2 PM"],
    ]);
    for (const proposal of await proposals(page).all()) {
      assert.equal(await tick(proposal).getAttribute("aria-checked"), "true");
      assert.equal(await proposal.evaluate((el) => getComputedStyle(el).opacity), "1");
    }
    assert.equal(await makeButton(page).innerText(), "Make these changes");
    assert.deepEqual(failures, []);
  });

  test("unticking changes the make button's label, and unticking all disables it", async () => {
    const [first, second, third] = await proposals(page).all();
    await tick(second).click();
    assert.equal(await makeButton(page).innerText(), "Make 2 changes");
    assert.equal(await second.evaluate((el) => getComputedStyle(el).opacity), "0.55");
    await tick(first).click();
    assert.equal(await makeButton(page).innerText(), "Make 1 change");
    await tick(third).click();
    assert.equal(await makeButton(page).innerText(), "Make 0 changes");
    assert.equal(await makeButton(page).isDisabled(), true);
    for (const proposal of [first, second, third]) await tick(proposal).click();
    assert.equal(await makeButton(page).innerText(), "Make these changes");
    assert.equal(await makeButton(page).isDisabled(), false);
  });

  test("Not now drops the answer and changes nothing", async () => {
    await button(page, "Not now").click();
    await sheet(page).locator(".assistant-answer").waitFor({ state: "detached" });
    await page.keyboard.press("Escape");
    await sheet(page).waitFor({ state: "detached" });
    // Nothing was made: Today keeps its five tasks and the week its two, without the new meeting.
    assert.equal(await page.locator(".ws-nav .ws-count").innerText(), "5");
    const later = page.locator("details.fold").filter({ has: page.locator("summary", { hasText: "Later this week" }) });
    assert.equal(await later.locator(".fold-count").innerText(), "2");
    assert.equal(await page.locator(".qlm-toast").count(), 0);
    assert.deepEqual(failures, []);
  });
});

describe("making the changes", () => {
  test("on a Friday: the count toast, then the new task, the changed task and the routine's task in the plan", async () => {
    const { page, close, failures } = await open("?demo", { at: FRIDAY_10 });
    await openSheet(page);
    await prompt(page).fill("Meeting with Dana Thursday at 2, and the invoice first");
    await prompt(page).press("Control+Enter");
    await proposals(page).nth(2).waitFor();
    await makeButton(page).click();
    await toast(page, "3 changes made").waitFor();
    assert.equal(await toast(page, "Some changes weren't made").count(), 0);
    // The answer is gone; the sheet stays open and empty.
    assert.equal(await sheet(page).locator(".assistant-answer").count(), 0);
    await page.keyboard.press("Escape");
    await sheet(page).waitFor({ state: "detached" });

    const today = page.getByRole("region", { name: "Today" });
    await today.getByRole("button", { name: "Send the weekly report to the client", exact: true }).waitFor();
    const invoice = today.getByRole("button", { name: "Send invoice #1042 to Marta", exact: true });
    assert.deepEqual(await invoice.locator(".qlm-chip").allInnerTexts(), ["Urgent"]);
    const later = page.locator("details.fold").filter({ has: page.locator("summary", { hasText: "Later this week" }) });
    await later.locator("summary").click();
    assert.deepEqual(await later.locator(".task-title").allInnerTexts(), [
      "Plan Q1 budget",
      "Update the portfolio site",
      "Meet Dana about the culvert sizes",
    ]);
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("inside the desktop shell", () => {
  test("the request's shape, the commands of the ticked changes in order, and the moved task on Today", async () => {
    // 17:00 on Thursday 5 March in Berlin.
    const thursday5pm = Date.UTC(2026, 2, 5, 16) / 1000;
    let tasks = [
      taskRecord(1, { title: "Call the bank", project: "Home", priority: "high", due_at: thursday5pm, notes: "not sent" }),
      taskRecord(2, { title: "Filed the report", status: "done", project: "Office", completed_at: WEDNESDAY_10.getTime() / 1000 - 60 }),
      taskRecord(3, { title: "Archive folders", bucket: "backlog", priority: "low", project: "Home" }),
    ];
    const answer = {
      reply: "Three changes.",
      actions: [
        { type: "update_task", task_id: 3, bucket: "today", priority: "high", reason: "It's quick" },
        { type: "add_note", notes: "Ask Marta about the lease", reason: null },
        { type: "create_task", title: "Pick up the keys", bucket: "today" },
        { type: "add_routine", title: "Water the plants", days: [3], remind_time: "9:00" },
      ],
    };
    const { page, close, bridge, failures } = await open("", {
      bridge: {
        plan_list_tasks: () => tasks,
        ai_plan_assistant: () => answer,
        plan_update_task: ({ id, patch }) => {
          tasks = tasks.map((t) => (t.id === id ? { ...t, ...patch } : t));
          return tasks.find((t) => t.id === id);
        },
        plan_create_task: ({ title, bucket }) => {
          const task = taskRecord(4, { title, bucket });
          tasks = [...tasks, task];
          return task;
        },
        plan_save_routine: ({ routine }) => ({ ...routine, id: 9 }),
      },
    });
    await openSheet(page);
    await prompt(page).fill("Some other words");
    await button(page, "Move everything overdue to today").click();
    await proposals(page).nth(3).waitFor();

    const [{ request }] = bridge.calls("ai_plan_assistant");
    assert.equal(
      JSON.stringify(request),
      JSON.stringify({
        message: "Move everything overdue to today",
        now: "2026-03-04T10:00 (Wednesday)",
        tasks: [
          { id: 1, title: "Call the bank", status: "todo", priority: "high", bucket: "today", project: "Home", due_date: "2026-03-05" },
          { id: 3, title: "Archive folders", status: "todo", priority: "low", bucket: "backlog", project: "Home", due_date: null },
        ],
        projects: ["Home", "Office"],
      }),
    );
    assert.equal(await prompt(page).inputValue(), "Some other words");

    // The note is left out: three of four.
    await tick(proposals(page).nth(1)).click();
    assert.equal(await makeButton(page).innerText(), "Make 3 changes");
    const before = bridge.log.length;
    await makeButton(page).click();
    await toast(page, "3 changes made").waitFor();
    assert.deepEqual(
      bridge.log.slice(before).map(({ cmd }) => cmd),
      ["plan_update_task", "plan_create_task", "plan_save_routine", "plan_list_tasks"],
    );
    assert.deepEqual(bridge.calls("plan_update_task"), [{ id: 3, patch: { priority: "high", bucket: "today" } }]);
    assert.deepEqual(bridge.calls("plan_create_task"), [{ title: "Pick up the keys", bucket: "today" }]);
    assert.deepEqual(bridge.calls("plan_save_routine"), [
      {
        routine: {
          id: null,
          title: "Water the plants",
          project: "",
          priority: "normal",
          estimate_minutes: null,
          days: [3],
          remind_minute: 540,
          active: true,
        },
      },
    ]);
    await page.keyboard.press("Escape");
    const today = page.getByRole("region", { name: "Today" });
    await until("the list after the changes", () => bridge.calls("plan_list_tasks").length >= 2);
    for (const title of ["Archive folders", "Pick up the keys"]) {
      await today.getByRole("button", { name: title, exact: true }).waitFor();
    }
    assert.deepEqual(failures, []);
    await close();
  });

  test("failed changes are reported a line each, with their proposals' titles, while the others are made", async () => {
    const { page, close, bridge } = await open("", {
      bridge: {
        plan_list_tasks: () => [taskRecord(1, { title: "Call the bank" })],
        ai_plan_assistant: () => ({
          reply: "Three changes.",
          actions: [
            { type: "update_task", task_id: 8, status: "done" },
            { type: "add_note", notes: "Call Marta back" },
            { type: "create_task", title: "" },
          ],
        }),
        plan_add_note: () => [],
        plan_create_task: () => {
          throw "Give the task a name.";
        },
      },
    });
    await openSheet(page);
    await button(page, "What should I do next?").click();
    await proposals(page).nth(2).waitFor();
    assert.deepEqual((await proposalTexts(page)).map(([title]) => title), ["Change “a task”", "Quick note: Call Marta back", "New task: "]);
    await makeButton(page).click();
    await toast(page, "1 change made").waitFor();
    const failed = toast(page, "Some changes weren't made");
    assert.equal(
      await failed.locator(".qlm-toast-description").innerText(),
      "Change “a task”: That task isn't on your list any more.\nNew task: : Give the task a name.",
    );
    assert.equal(bridge.calls("plan_update_task").length, 0);
    assert.deepEqual(bridge.calls("plan_add_note"), [{ body: "Call Marta back" }]);
    await close();
  });
});

describe("outside the desktop app and its demo", () => {
  test("the failure toast names the assistant and says why; the prompt keeps its words", async () => {
    const { page, close, failures } = await open("");
    await openSheet(page);
    await prompt(page).fill("Plan my week");
    await button(page, "Ask").click();
    const failed = toast(page, "Quillmark AI couldn't answer");
    await failed.waitFor();
    assert.equal(await failed.locator(".qlm-toast-description").innerText(), "This works in the Quillmark desktop app.");
    assert.equal(await prompt(page).inputValue(), "Plan my week");
    assert.equal(await button(page, "Ask").isDisabled(), false);
    assert.deepEqual(failures, []);
    await close();
  });
});

entryFieldTable(open, {
  label: "Tell Quillmark AI what to plan",
  sendKey: "Control+Enter",
  oneAtATime: true,
  command: "ai_plan_assistant",
  show: openSheet,
  shown: (page) => sheet(page).locator(".assistant-answer > p").allInnerTexts(),
  showsLast: true,
  leaves: overlayLeaves(sheet),
});

describe("the sheet with proposals, as it looks", () => {
  test("at 1200 and 860 wide, light and dark", async () => {
    const { page, close, failures } = await open("?demo");
    await openSheet(page);
    await button(page, "Plan my day").click();
    await proposals(page).nth(2).waitFor();
    await tick(proposals(page).nth(1)).click();
    for (const { width, height, colorScheme, name } of LOOKS) {
      await page.setViewportSize({ width, height });
      await page.emulateMedia({ colorScheme });
      // Past the sidebar's slide into its drawer and the change of scheme.
      await page.waitForFunction((narrow) => !narrow || document.querySelector(".ws-side").getBoundingClientRect().right <= 0, width <= 860);
      await settled(page);
      const box = await sheet(page).boundingBox();
      assert.equal(Math.round(box.width), 480);
      assert.equal(Math.round(box.x + box.width), width);
      assert.deepEqual(await spills(page, ".qlm-sheet.ask-sheet"), [], name);
      await shot(page, `assistant-${name}`);
    }
    assert.deepEqual(failures, []);
    await close();
  });
});
