// Closing the window in Debian's Chromium, through the recording bridge playing the desktop shell:
// the shell raises "close-requested", the page saves what its fields hold, and closes the window
// with the window service once it is stored; a plan that stays locked keeps the window, which says
// what is unsaved.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { LOOKS, contrastCheck, holdsFocus, pageHarness, settled, shot, until } from "./harness.mjs";
import { deferred, sheet, sheetOpener, state } from "./taskSheet.mjs";

const { open } = pageHarness();
const openOnTask = sheetOpener(open);

const LOCKED = "database is locked";
const closing = (page, name) => page.getByRole("dialog", { name });
const saving = (page) => closing(page, "Saving your changes");
const unsaved = (page) => closing(page, "Not everything is saved");

/**
 * The sheet open on "Call the bank", its saves answered as `plan.writes` says when they come: "ok"
 * stores, "locked" fails as a write lock held past its wait does, "held" waits for `plan.release`.
 * The window service is answered and counted.
 */
async function openWindow(options = {}) {
  const plan = { writes: "ok", closed: 0, held: [] };
  const answer = (store) => (args) => {
    if (plan.writes === "locked") throw LOCKED;
    if (plan.writes === "ok") return store(args);
    const wait = deferred();
    plan.held.push(wait);
    return wait.promise.then(() => store(args));
  };
  plan.release = () => plan.held.splice(0).forEach((wait) => wait.resolve());
  const opened = await openOnTask({}, {
    plan_update_task: answer(({ patch }) => (state.task = { ...state.task, ...patch })),
    plan_create_task: answer(({ title }) => ({ ...state.task, id: 2, title })),
    plan_toggle_timer: answer(() => (state.task = { ...state.task, timer_started_at: state.task.timer_started_at == null ? 1 : null })),
    "window.close": () => {
      plan.closed += 1;
      return null;
    },
  }, options);
  await until("the page to hear the close", () => opened.bridge.listeners.some((l) => l.event === "close-requested"));
  return { ...opened, plan };
}

const title = (page) => sheet(page).getByRole("textbox", { name: "Title" });
const notes = (page) => sheet(page).getByRole("textbox", { name: "Notes" });

describe("closing the window", () => {
  test("a title typed with no Enter is saved, then the window closes, with no dialog", async () => {
    const { page, bridge, plan, close, failures } = await openWindow();
    await title(page).fill("Call the bank at nine");
    await bridge.emit("close-requested");
    await until("the window to close", () => plan.closed === 1);
    assert.deepEqual(bridge.calls("plan_update_task"), [{ id: 1, patch: { title: "Call the bank at nine" } }]);
    await bridge.answered();
    assert.equal(await page.locator(".qlm-dialog").count(), 0);
    assert.deepEqual(failures, []);
    await close();
  });

  test("a write the plan answers late: the window says it is saving, and closes once stored", async () => {
    const { page, bridge, plan, close, failures } = await openWindow();
    await title(page).fill("Call the bank at nine");
    plan.writes = "held";
    await bridge.emit("close-requested");
    await saving(page).waitFor();
    await settled(page);
    assert.equal(await saving(page).locator(".qlm-overlay-body").innerText(), "The window closes once they're stored.");
    // A second request while saving starts no second save.
    await bridge.emit("close-requested");
    assert.equal(bridge.calls("plan_update_task").length, 1);
    assert.equal(plan.closed, 0);
    await shot(page, "window-close-saving");
    plan.release();
    await until("the window to close", () => plan.closed === 1);
    assert.deepEqual(failures, []);
    await close();
  });

  test("the plan still locked: the window stays, lists what is unsaved, and keeps it", async () => {
    const { page, bridge, plan, close, failures } = await openWindow();
    plan.writes = "locked";
    await notes(page).fill("Ask for the manager.\nBring the card, the papers of the loan and the letter of the bank about the rate");
    await title(page).fill("Call the bank at nine");
    await bridge.emit("close-requested");
    await unsaved(page).waitFor();
    await settled(page);
    assert.equal(
      await unsaved(page).locator(".qlm-overlay-description").innerText(),
      "If you close now, these changes are lost. Only a change the plan is storing at that moment may still be kept.",
    );
    assert.deepEqual(await unsaved(page).getByRole("listitem").allInnerTexts(), [
      // The notes failed as their field was left, and once more as the window asked to close.
      "Notes · Call the bank\n“Ask for the manager. Bring the card, the papers of the loan and the letter of…”",
      "Title · Call the bank\n“Call the bank at nine”",
    ]);
    assert.equal(plan.closed, 0);
    // Focus is on the way that loses nothing, and stays in the dialog.
    assert.equal(await holdsFocus(page, ".closing-dialog [data-variant=secondary]"), true);
    await page.keyboard.press("Tab");
    assert.equal(await holdsFocus(page, ".closing-dialog [data-variant=danger]"), true);
    await page.keyboard.press("Shift+Tab");

    await page.keyboard.press("Enter");
    await unsaved(page).waitFor({ state: "detached" });
    // Back where the user was, the text kept and marked.
    assert.equal(await holdsFocus(page, ".task-sheet .task-title-input input"), true);
    assert.equal(await title(page).inputValue(), "Call the bank at nine");
    assert.match(await sheet(page).locator(".task-title-input").innerText(), /Not saved/);
    assert.equal(plan.closed, 0);

    await bridge.emit("close-requested");
    await unsaved(page).getByRole("button", { name: "Close anyway" }).click();
    await until("the window to close", () => plan.closed === 1);
    assert.deepEqual(failures, []);
    await close();
  });

  test("a quick add that failed is sent again as the window closes", async () => {
    const { page, bridge, plan, close, failures } = await openWindow();
    await page.keyboard.press("Escape");
    await sheet(page).waitFor({ state: "detached" });
    plan.writes = "locked";
    const field = page.getByRole("textbox", { name: "New task" });
    await field.fill("Buy stamps");
    await field.press("Enter");
    await page.waitForFunction(() => document.querySelector("input[aria-label='New task']").value === "Buy stamps");
    plan.writes = "ok";
    await bridge.emit("close-requested");
    await until("the window to close", () => plan.closed === 1);
    assert.deepEqual(bridge.calls("plan_create_task").map((call) => call.title), ["Buy stamps", "Buy stamps"]);
    assert.deepEqual(failures, []);
    await close();
  });

  test("a list taller than the window: the dialog's words and buttons stay in view, and the list scrolls, also by keyboard", async () => {
    const { page, bridge, plan, close, failures } = await openWindow({ width: 860, height: 560, colorScheme: "light" });
    plan.writes = "locked";
    await title(page).fill("Call the bank at nine");
    await sheet(page).getByRole("combobox", { name: "Project" }).fill("Hillside renovation");
    await notes(page).fill("Ask for the manager.");
    // Changes that are no typed text: each fails on the lock, and the sheet shows what the plan holds.
    for (const name of ["Done", "Start", "In 1 hour"]) await sheet(page).getByRole("button", { name, exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll(".qlm-toast").length >= 3);
    await bridge.emit("close-requested");
    await unsaved(page).waitFor();
    await settled(page);
    assert.equal((await unsaved(page).getByRole("listitem").allInnerTexts()).length, 6);
    const inView = (locator) => locator.evaluate((el) => { const r = el.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; });
    for (const name of ["Keep window open", "Close anyway"]) assert.equal(await inView(unsaved(page).getByRole("button", { name })), true, name);
    assert.equal(await inView(unsaved(page).locator(".qlm-overlay-description")), true);
    await shot(page, "window-close-unsaved-long");

    // The list is reached by Shift+Tab from the button focus starts on, and scrolls by its keys.
    assert.equal(await unsaved(page).getByRole("list", { name: "Not stored" }).count(), 1);
    assert.equal(await holdsFocus(page, ".closing-dialog [data-variant=secondary]"), true);
    await page.keyboard.press("Shift+Tab");
    assert.equal(await holdsFocus(page, ".closing-unsaved"), true);
    await page.keyboard.press("End");
    await page.waitForFunction(() => {
      const list = document.querySelector(".closing-unsaved");
      return list.scrollTop > 0 && list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
    });
    assert.equal(plan.closed, 0);
    assert.deepEqual(failures, []);
    await close();
  });

  for (const look of LOOKS) {
    test(`the list of what is unsaved at ${look.name}`, async () => {
      const { page, bridge, plan, close, failures } = await openWindow(look);
      plan.writes = "locked";
      await title(page).fill("Call the bank at nine");
      await sheet(page).getByRole("combobox", { name: "Project" }).fill("Hillside renovation, second floor and the stairs to the attic");
      await bridge.emit("close-requested");
      await unsaved(page).waitFor();
      await settled(page);
      const box = await unsaved(page).boundingBox();
      assert.ok(box.x >= 16 && box.x + box.width <= look.width - 16, "the dialog stands inside the window");
      await shot(page, `window-close-unsaved-${look.name}`);
      const failing = (await contrastCheck(page, ".closing-dialog")).filter((text) => text.outcome === "fail");
      assert.deepEqual(failing, []);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});
