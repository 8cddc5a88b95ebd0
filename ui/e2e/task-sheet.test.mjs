// The task sheet in Debian's Chromium: opened from Today, on the sample plan and, through the
// recording bridge, on a task whose every change the test sees go out.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, contrastCheck, holdsFocus, pageHarness, settled, shot, spills, taskRecord, until } from "./harness.mjs";

const { open } = pageHarness();

const T0 = WEDNESDAY_10.getTime() / 1000;
const HOUR = 3600;
const sheet = (page) => page.getByRole("dialog", { name: "Task" });
const toast = (page) => page.locator(".qlm-toast");
const toastTexts = (page) => toast(page).locator(".qlm-toast-title, .qlm-toast-description").allInnerTexts();
const patches = (bridge) => bridge.calls("plan_update_task").map((call) => call.patch);
/** Open, and not sliding out: a closing sheet stays in the page for its leaving transition. */
const sheetOpen = (page) => sheet(page).evaluate((el) => el.hasAttribute("data-open"));

/** A promise the test settles itself, for answers that must wait. */
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** What the test's native side holds: the one task of openOnTask, as its answers leave it. */
let state;

/**
 * The desktop window with one task on Today, kept by the test as the native side would: patches
 * apply, a blank title is refused. `answers` adds or replaces commands; the sheet is open on it,
 * opened from its row on Today (in the fold `options.fold` when it stands in one).
 */
async function openOnTask(fields = {}, answers = {}, options = {}) {
  state = { task: taskRecord(1, { title: "Call the bank", created_at: T0 - 2 * HOUR, ...fields }) };
  const opened = await open("", {
    ...options,
    bridge: {
      plan_list_tasks: () => [state.task],
      plan_update_task: ({ patch }) => {
        if (patch.title !== undefined && patch.title.trim() === "") throw "Give the task a name.";
        state.task = { ...state.task, ...patch };
        return state.task;
      },
      ...answers,
    },
  });
  if (options.fold) await opened.page.locator("details.fold summary", { hasText: options.fold }).click();
  await opened.page.getByRole("button", { name: state.task.title, exact: true }).click();
  await sheet(opened.page).waitFor();
  return opened;
}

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
      await page.getByRole("option", { name: option, exact: true }).click();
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

describe("files", () => {
  const files = [
    { id: 11, path: "/home/ann/Quotes/quote-2026.pdf", name: "quote-2026.pdf", added_at: T0 - 3 * HOUR, exists: true },
    { id: 12, path: "/home/ann/Old/README", name: "README", added_at: T0 - 30 * 86400, exists: false },
  ];
  const fileRow = (page, name) => sheet(page).locator(".task-file").filter({ hasText: name });

  test("open, show in folder and remove; a missing file can only be removed", async () => {
    const { page, bridge, close } = await openOnTask(
      { files },
      {
        open_file: () => {
          throw "No application knows this file.";
        },
        reveal_file: () => null,
        plan_detach_file: ({ fileId }) => {
          state.task = { ...state.task, files: state.task.files.filter((f) => f.id !== fileId) };
          return state.task;
        },
      },
    );
    const present = fileRow(page, "quote-2026.pdf");
    const missing = fileRow(page, "README");
    assert.deepEqual(await sheet(page).locator(".task-file .ellipsis").allInnerTexts(), ["quote-2026.pdf", "README"]);
    assert.equal(await present.locator(".ellipsis").getAttribute("title"), "/home/ann/Quotes/quote-2026.pdf");
    assert.equal(await present.locator(".small").innerText(), "Attached Today, 7:00 AM");
    assert.equal(await present.locator(".file-badge text").textContent(), "PDF");
    assert.equal(await missing.locator(".small").innerText(), "Moved or deleted");
    assert.equal(await missing.evaluate((el) => getComputedStyle(el).opacity), "0.6");
    assert.equal(await missing.locator(".file-badge text").textContent(), "READ");
    assert.deepEqual(await missing.getByRole("button").evaluateAll((bs) => bs.map((b) => b.ariaLabel)), ["Remove from task"]);
    assert.deepEqual(await present.getByRole("button").evaluateAll((bs) => bs.map((b) => b.ariaLabel)), [
      "Open",
      "Show in folder",
      "Remove from task",
    ]);

    await present.getByRole("button", { name: "Open" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't open the file", "No application knows this file."]);
    await present.getByRole("button", { name: "Show in folder" }).click();
    await until("the folder", () => bridge.calls("reveal_file").length === 1);
    assert.deepEqual(bridge.calls("open_file"), [{ path: "/home/ann/Quotes/quote-2026.pdf" }]);
    assert.deepEqual(bridge.calls("reveal_file"), [{ path: "/home/ann/Quotes/quote-2026.pdf" }]);

    await missing.getByRole("button", { name: "Remove from task" }).click();
    await missing.waitFor({ state: "detached" });
    assert.deepEqual(bridge.calls("plan_detach_file"), [{ id: 1, fileId: 12 }]);
    assert.equal(await toast(page).count(), 1);
    await close();
  });

  test("attaching goes one path after the other and stops at the first refusal", async () => {
    const second = deferred();
    let nextId = 20;
    const attach = ({ path }) => {
      if (path.endsWith("b.txt")) return second.promise;
      const file = { id: nextId++, path, name: path.split("/").pop(), added_at: T0, exists: true };
      state.task = { ...state.task, files: [...state.task.files, file] };
      return state.task;
    };
    const { page, bridge, close } = await openOnTask(
      {},
      { "dialog.open": () => ["/srv/a.pdf", "/srv/b.txt", "/srv/c.png"], plan_attach_file: attach },
    );
    const button = sheet(page).getByRole("button", { name: "Attach files" });
    assert.equal(
      await sheet(page).locator(".sheet-section").first().locator("p").innerText(),
      "Keep the drawings, quotes and documents for this task one click away.",
    );
    await button.click();
    await fileRow(page, "a.pdf").waitFor();
    await until("the second path", () => bridge.calls("plan_attach_file").length === 2);
    assert.equal(await button.getAttribute("aria-busy"), "true");
    assert.equal(await button.isDisabled(), true);
    second.reject("UNIQUE constraint failed");
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't attach the file", "UNIQUE constraint failed"]);
    assert.equal(await button.getAttribute("aria-busy"), null);
    assert.deepEqual(bridge.calls("dialog.open"), [{ options: { multiple: true, directory: false, title: "Attach files" } }]);
    assert.deepEqual(bridge.calls("plan_attach_file"), [
      { id: 1, path: "/srv/a.pdf" },
      { id: 1, path: "/srv/b.txt" },
    ]);
    assert.deepEqual(await sheet(page).locator(".task-file .ellipsis").allInnerTexts(), ["a.pdf"]);
    await close();
  });

  test("a cancelled dialog attaches nothing; a single path is one file", async () => {
    const answers = [null, "/srv/one.md"];
    const { page, bridge, close } = await openOnTask(
      {},
      {
        "dialog.open": () => answers.shift(),
        plan_attach_file: ({ path }) => ({ ...state.task, files: [{ id: 30, path, name: "one.md", added_at: T0, exists: true }] }),
      },
    );
    const button = sheet(page).getByRole("button", { name: "Attach files" });
    await button.click();
    await until("the dialog", () => bridge.calls("dialog.open").length === 1);
    await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
    assert.equal(bridge.calls("plan_attach_file").length, 0);
    await button.click();
    await fileRow(page, "one.md").waitFor();
    assert.deepEqual(bridge.calls("plan_attach_file"), [{ id: 1, path: "/srv/one.md" }]);
    assert.equal(await toast(page).count(), 0);
    await close();
  });

  test("the sample plan attaches its sample drawing", async () => {
    const { page, close, failures } = await open("?demo");
    await page.getByRole("button", { name: "Call the landlord about the lease renewal", exact: true }).click();
    await sheet(page).getByRole("button", { name: "Attach files" }).click();
    const row = fileRow(page, "site-plan.pdf");
    await row.waitFor();
    assert.equal(await row.locator(".small").innerText(), "Attached Today, 10:00 AM");
    assert.equal(await row.locator(".file-badge rect").first().getAttribute("fill"), "#d4493f");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("updates and deleting", () => {
  test("an added update empties the line once the call has settled, also when it failed", async () => {
    const answers = [deferred(), deferred()];
    const { page, bridge, close } = await openOnTask(
      { comments: [{ id: 5, body: "Asked for the form.\nWaiting on the reply.", created_at: T0 - 86400 }] },
      { plan_add_comment: () => answers[bridge.calls("plan_add_comment").length - 1].promise },
    );
    const input = sheet(page).getByRole("textbox", { name: "Add an update" });
    const add = sheet(page).getByRole("button", { name: "Add", exact: true });
    const comments = sheet(page).locator(".comment");
    assert.equal(await comments.locator("p").innerText(), "Asked for the form.\nWaiting on the reply.");
    assert.equal(await comments.locator(".small").innerText(), "Yesterday, 10:00 AM");
    await input.fill("   ");
    assert.equal(await add.isDisabled(), true);
    await input.press("Enter");
    assert.equal(bridge.calls("plan_add_comment").length, 0);

    await input.fill(" Sent the draft ");
    await add.click();
    await until("the update", () => bridge.calls("plan_add_comment").length === 1);
    assert.equal(await input.inputValue(), " Sent the draft ");
    const added = { ...state.task, comments: [...state.task.comments, { id: 6, body: "Sent the draft", created_at: T0 }] };
    answers[0].resolve(added);
    await comments.nth(1).waitFor();
    assert.equal(await input.inputValue(), "");

    await input.fill("Called again");
    await input.press("Enter");
    await until("the second update", () => bridge.calls("plan_add_comment").length === 2);
    assert.equal(await input.inputValue(), "Called again");
    answers[1].reject("database is locked");
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't add the update", "database is locked"]);
    assert.equal(await input.inputValue(), "");
    assert.deepEqual(bridge.calls("plan_add_comment"), [
      { id: 1, body: " Sent the draft " },
      { id: 1, body: "Called again" },
    ]);
    assert.equal(await comments.count(), 2);
    await close();
  });

  test("Delete task closes the sheet before the answer, then tells", async () => {
    const answer = deferred();
    const { page, bridge, close } = await openOnTask({}, { plan_delete_task: () => answer.promise });
    assert.match(await sheet(page).locator(".sheet-foot").innerText(), /^Added Today, 8:00 AM/);
    await sheet(page).getByRole("button", { name: "Delete task" }).click();
    await sheet(page).waitFor({ state: "detached" });
    assert.deepEqual(bridge.calls("plan_delete_task"), [{ id: 1 }]);
    answer.resolve(null);
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Task deleted", "Call the bank"]);
    await page.getByRole("button", { name: "Call the bank", exact: true }).waitFor({ state: "detached" });
    await close();
  });

  test("a refused delete leaves the task in the list", async () => {
    const { page, close } = await openOnTask(
      {},
      {
        plan_delete_task: () => {
          throw "That task no longer exists.";
        },
      },
    );
    await sheet(page).getByRole("button", { name: "Delete task" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't delete the task", "That task no longer exists."]);
    await sheet(page).waitFor({ state: "detached" });
    assert.equal(await page.getByRole("button", { name: "Call the bank", exact: true }).count(), 1);
    await close();
  });

  test("Escape outside a title field closes the sheet", async () => {
    const { page, close } = await openOnTask();
    await sheet(page).getByRole("group", { name: "Status" }).getByRole("button", { name: "Waiting" }).focus();
    await page.keyboard.press("Escape");
    await sheet(page).waitFor({ state: "detached" });
    await close();
  });
});

describe("how the sheet looks", () => {
  const slidIn = (page) =>
    page.waitForFunction(() => Math.round(document.querySelector(".task-sheet").getBoundingClientRect().right) === window.innerWidth);

  for (const [width, height] of [
    [1200, 820],
    [860, 820],
  ]) {
    for (const colorScheme of ["light", "dark"]) {
      test(`the running sample task at ${width} px, ${colorScheme}`, async () => {
        const { page, close, failures } = await open("?demo", { width, height, colorScheme });
        await page.getByRole("button", { name: "Review drainage estimate for Hillside", exact: true }).click();
        await sheet(page).waitFor();
        await page.mouse.move(0, 0);
        await slidIn(page);
        const box = await sheet(page).boundingBox();
        assert.equal(Math.round(box.width), 500);
        assert.equal(Math.round(box.x + box.width), width);
        await shot(page, `task-sheet-${width}-${colorScheme}`);
        await sheet(page).evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await shot(page, `task-sheet-${width}-${colorScheme}-end`);
        assert.deepEqual(await spills(page, ".task-sheet"), []);
        assert.deepEqual(failures, []);
        await close();
      });
    }
  }

  // Every text in the sheet, the pressed pill's label above all, reads at 4.5:1 or better, with
  // each status pressed in turn: the dark scheme's fills are light, so their labels are dark.
  for (const colorScheme of ["light", "dark"]) {
    test(`every text passes axe's contrast check with each status pressed, ${colorScheme}`, async (t) => {
      const { page, close, failures } = await open("?demo", { colorScheme });
      await page.getByRole("button", { name: "Review drainage estimate for Hillside", exact: true }).click();
      await sheet(page).waitFor();
      // Clicked while it slides in, a pill would be scrolled to, and axe cannot judge what the
      // sheet's top then hides.
      await settled(page);
      for (const status of ["To do", "In progress", "Waiting", "Done"]) {
        await sheet(page).getByRole("group", { name: "Status" }).getByRole("button", { name: status }).click();
        await page.waitForFunction((s) => document.querySelector(".status-pills [aria-pressed=true]")?.textContent === s, status);
        await settled(page);
        assert.deepEqual((await contrastCheck(page, ".task-sheet")).filter((text) => text.outcome !== "pass"), [], status);
        const [pill] = await contrastCheck(page, ".status-pills [aria-pressed=true]");
        assert.deepEqual([pill.text, pill.outcome], [status, "pass"]);
        t.diagnostic(`${status} pressed: ${pill.fg} on ${pill.bg}, ${pill.ratio}:1`);
      }
      assert.deepEqual(failures, []);
      await close();
    });
  }

  test("a narrow window: the whole width, the grid in one column and the pills in two", async () => {
    const { page, close } = await openOnTask(
      {
        title: "Gather every receipt of the quarter for the accountant, sorted by supplier and month",
        estimate_minutes: 60,
        tracked_seconds: 5000,
        files: [
          {
            id: 1,
            path: "/home/ann/a-very-long-folder-name/and-a-file-name-that-goes-on-and-on-for-ever.xlsx",
            name: "and-a-file-name-that-goes-on-and-on-for-ever.xlsx",
            added_at: T0,
            exists: true,
          },
        ],
      },
      {},
      { width: 500, height: 820 },
    );
    await page.mouse.move(0, 0);
    await slidIn(page);
    assert.equal(Math.round((await sheet(page).boundingBox()).width), 500);
    const columns = (selector) => page.locator(selector).evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);
    assert.equal(await columns(".sheet-grid"), 1);
    assert.equal(await columns(".status-pills"), 2);
    const cut = await sheet(page).locator(".task-file .ellipsis").evaluate((el) => el.scrollWidth > el.clientWidth);
    assert.equal(cut, true);
    // Past its estimate, the bar is full and no wider than the card.
    const bar = sheet(page).locator(".timer-bar");
    assert.deepEqual(await bar.evaluate((el) => [el.value, el.max]), [3600, 3600]);
    const [card, fill] = await Promise.all([sheet(page).locator(".timer-card").boundingBox(), bar.boundingBox()]);
    assert.deepEqual([Math.round(fill.x), Math.round(fill.width)], [Math.round(card.x), Math.round(card.width)]);
    await shot(page, "task-sheet-500");
    assert.deepEqual(await spills(page, ".task-sheet"), []);
    await close();
  });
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
