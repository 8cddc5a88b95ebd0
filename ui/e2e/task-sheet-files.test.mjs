// The task sheet in Debian's Chromium, through the recording bridge and on the sample plan: its
// files and updates, deleting the task, and how the sheet looks; the rest is in task-sheet.test.mjs.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { UPDATED_TASK, entryFieldTable, overlayLeaves } from "./entryFields.mjs";
import { contrastCheck, pageHarness, settled, shot, spills, until } from "./harness.mjs";
import { HOUR, T0, deferred, sheet, sheetOpener, state, toast, toastTexts } from "./taskSheet.mjs";

const { open } = pageHarness();
const openOnTask = sheetOpener(open);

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
  test("the updates with their times; a blank one is never sent, one goes out as typed from Add and shows once added", async () => {
    const answer = deferred();
    const { page, bridge, close } = await openOnTask(
      { comments: [{ id: 5, body: "Asked for the form.\nWaiting on the reply.", created_at: T0 - 86400 }] },
      { plan_add_comment: () => answer.promise },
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
    assert.deepEqual(bridge.calls("plan_add_comment"), [{ id: 1, body: " Sent the draft " }]);
    // It left the line as it went out, and focus is back there for the next one.
    assert.equal(await input.inputValue(), "");
    assert.equal(await input.evaluate((el) => el === document.activeElement), true);
    answer.resolve({ ...state.task, comments: [...state.task.comments, { id: 6, body: "Sent the draft", created_at: T0 }] });
    await comments.nth(1).waitFor();
    assert.deepEqual(await comments.locator("p").allInnerTexts(), ["Asked for the form.\nWaiting on the reply.", "Sent the draft"]);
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

entryFieldTable(open, {
  label: "Add an update",
  command: "plan_add_comment",
  show: async (page) => {
    await page.getByRole("button", { name: UPDATED_TASK, exact: true }).click();
    await sheet(page).waitFor();
  },
  shown: (page) => sheet(page).locator(".comment p").allInnerTexts(),
  leaves: overlayLeaves(sheet),
  looks: { frame: ".task-sheet", shot: "update" },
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
