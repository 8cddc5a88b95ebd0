// The task sheet in the browser suites: a task on Today that the test keeps as the native side
// would, and what the checks read of the sheet.
import assert from "node:assert/strict";
import { WEDNESDAY_10, settled, taskRecord, until } from "./harness.mjs";

export const T0 = WEDNESDAY_10.getTime() / 1000;
export const HOUR = 3600;
export const sheet = (page) => page.getByRole("dialog", { name: "Task" });
export const toast = (page) => page.locator(".qlm-toast");
export const toastTexts = (page) => toast(page).locator(".qlm-toast-title, .qlm-toast-description").allInnerTexts();
export const patches = (bridge) => bridge.calls("plan_update_task").map((call) => call.patch);
/** Open, and not sliding out: a closing sheet stays in the page for its leaving transition. */
export const sheetOpen = (page) => sheet(page).evaluate((el) => el.hasAttribute("data-open"));

/** A promise the test settles itself, for answers that must wait. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** What the test's native side holds: the one task of openOnTask, as its answers leave it. */
export let state;

/**
 * The desktop window with one task on Today, kept by the test as the native side would: patches
 * apply, a blank title is refused. `answers` adds or replaces commands; the sheet is open on it,
 * opened from its row on Today (in the fold `options.fold` when it stands in one). `open` is the
 * file's page harness opener.
 */
export function sheetOpener(open) {
  return async function openOnTask(fields = {}, answers = {}, options = {}) {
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
    // Measured and acted on as a user meets it: once it has slid in (a paused clock holds every
    // frame, and the case moves it itself).
    if (!options.paused) await settled(opened.page);
    return opened;
  };
}

/**
 * Answers the sheet's saves of its task only when the test says: each one waits until `store()`
 * stores it as the native side would, or `fail()` refuses it as a write lock held too
 * long does. Its `answer` is the task's plan_update_task.
 */
export function heldSaves() {
  const held = [];
  return {
    answer: ({ patch }) => {
      const save = deferred();
      held.push(save);
      return save.promise.then(() => {
        state.task = { ...state.task, ...patch };
        return state.task;
      });
    },
    store: () => held.shift().resolve(),
    fail: () => held.shift().reject("database is locked"),
  };
}

/** Under a field whose save failed: while the user is in it, and once they have left it. */
export const NOT_SAVED = "Not saved. It saves again when you leave the field.";
export const NOT_SAVED_LEFT = "Not saved. It saves again when you close the sheet.";

/**
 * Counts the failure toasts as they come, whether or not they have left again since: one failure,
 * one toast. Each entry is a toast's title and description.
 */
export async function countToasts(page) {
  await page.evaluate(() => {
    window.__toldFailures = [];
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node instanceof Element && node.matches(".qlm-toast[data-tone=danger]")) window.__toldFailures.push(node.textContent);
    }).observe(document.body, { childList: true, subtree: true });
  });
  return () => page.evaluate(() => window.__toldFailures);
}

/**
 * A value field of the sheet through its saves waiting, failing and meeting a change made elsewhere,
 * one step after the other on one page. `field`:
 * - label, key: the field and the key of the patch it saves;
 * - values: six entries [what the field shows, what the patch sends, the keys that type it]; the
 *   third is the second typed on;
 * - theirs: [the value another process stores meanwhile, the note's words for it];
 * - write(page, input, entry): types an entry over what the field holds, and leaves it uncommitted;
 * - typeOn(page, input): types on after a commit, which makes the second entry the third;
 * - commit(page, input): Enter, or leaving for Notes; leave(page, input): moves focus out of it;
 * - closeBy: "Close", "scrim" or "Escape" (pressed on a status pill); retry: the next chance of a
 *   save that failed again as the sheet closed, "close" (reopened and closed again) or "listing"
 *   (a listing after the plan moved, with the sheet closed).
 */
export async function valueFieldCase(openOnTask, field) {
  const saves = heldSaves();
  const { page, bridge, close, failures } = await openOnTask({}, { plan_update_task: saves.answer });
  const told = await countToasts(page);
  const input = () => sheet(page).getByLabel(field.label, { exact: true });
  // The mark of a failed save says what is true where the user is.
  const notSaved = async () => ((await input().evaluate((el) => el === document.activeElement)) ? NOT_SAVED : NOT_SAVED_LEFT);
  const fieldText = () => input().evaluate((el) => el.closest(".qlm-field").textContent);
  const says = (text) => page.waitForFunction(
    ([label, words]) => [...document.querySelectorAll(".task-sheet .qlm-field")].some((f) => f.firstChild.textContent === label && f.textContent.includes(words)),
    [field.label, text],
  );
  const shows = async (entry, what) => {
    const element = await input().elementHandle();
    await page.waitForFunction(([el, value]) => el.value === value, [element, entry[0]], { timeout: 2000 }).catch(() => {});
    assert.equal(await input().inputValue(), entry[0], what);
  };
  // Calls sent that wait for their answer: a second send of a text on its way would be one more.
  const waiting = () => page.evaluate(() => window.__recordingBridgeOpen);
  const saved = (count) => until(`save ${count}`, () => bridge.calls("plan_update_task").length === count);
  const closeSheet = async () => {
    if (field.closeBy === "Close") await sheet(page).getByRole("button", { name: "Close" }).click();
    else if (field.closeBy === "scrim") await page.mouse.click(60, 400);
    else {
      await sheet(page).getByRole("group", { name: "Status" }).getByRole("button").first().focus();
      await page.keyboard.press("Escape");
    }
    await sheet(page).waitFor({ state: "detached" });
  };
  const reopen = async () => {
    await page.getByRole("button", { name: state.task.title, exact: true }).click();
    await sheet(page).waitFor();
  };
  const [v1, v2, v3, v4, v5, v6] = field.values;

  // Committed twice while its save waits: sent once.
  await field.write(page, input(), v1);
  await field.commit(page, input());
  await saved(1);
  await field.leave(page, input());
  await input().focus();
  await field.leave(page, input());
  assert.equal(await waiting(), 1, "committed again while on its way, sent again");
  saves.store();
  await bridge.answered();
  await shows(v1, "the stored value");

  // Typed on while the save waits: its answer leaves the typing, which the next commit sends.
  await field.write(page, input(), v2);
  await field.commit(page, input());
  await saved(2);
  await field.typeOn(page, input());
  saves.store();
  await bridge.answered();
  await shows(v3, "the typing after the save went out");
  await field.leave(page, input());
  await saved(3);
  saves.store();

  // A failed save: kept and marked, with the toast; the next commit sends it again.
  await field.write(page, input(), v4);
  await field.commit(page, input());
  await saved(4);
  saves.fail();
  await says(await notSaved());
  assert.deepEqual((await toastTexts(page)).slice(0, 2), ["Couldn't save the change", "database is locked"]);
  await shows(v4, "the text whose save failed");
  await input().focus();
  await says(NOT_SAVED);
  await field.commit(page, input());
  await saved(5);
  saves.store();
  await bridge.answered();
  assert.equal((await fieldText()).includes("Not saved"), false, "still marked once stored");

  // Changed elsewhere while typed in: the typing stays, a note says so, and leaving stores it.
  await field.write(page, input(), v5);
  state.task = { ...state.task, [field.key]: field.theirs[0] };
  await bridge.emit("plan-updated");
  await says(`Changed elsewhere to “${field.theirs[1]}”. Yours is kept`);
  await shows(v5, "the typing under the change elsewhere");
  await field.leave(page, input());
  await saved(6);
  saves.store();
  await bridge.answered();
  assert.equal((await fieldText()).includes("Changed elsewhere"), false, "the note stayed once stored");

  // Failed, then the sheet closed: closing sends it again; failing again, it is there on
  // reopening, marked, and goes out at the next chance.
  await field.write(page, input(), v6);
  await field.leave(page, input());
  await saved(7);
  saves.fail();
  await says(NOT_SAVED_LEFT);
  await closeSheet();
  await saved(8);
  saves.fail();
  await bridge.answered();
  await reopen();
  await shows(v6, "the failed text on reopening");
  await says(NOT_SAVED_LEFT);
  await closeSheet();
  await saved(9);
  if (field.retry === "listing") {
    saves.fail();
    await bridge.answered();
    await bridge.emit("plan-updated");
    await saved(10);
  }
  saves.store();
  await bridge.answered();
  await reopen();
  await shows(v6, "the stored value");
  assert.equal((await fieldText()).includes("Not saved"), false, "still marked once stored");
  // One toast for each text that failed, however often it failed again.
  assert.deepEqual(await told(), Array(2).fill("Couldn't save the changedatabase is locked"));

  const sent = bridge.calls("plan_update_task").map(({ patch }) => patch[field.key]);
  const expected = [v1, v2, v3, v4, v4, v5, v6, v6, v6, ...(field.retry === "listing" ? [v6] : [])];
  assert.deepEqual(sent, expected.map(([, patch]) => patch));
  assert.deepEqual(failures, []);
  await close();
}
