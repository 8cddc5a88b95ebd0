// The task sheet in the browser suites: a task on Today that the test keeps as the native side
// would, and what the checks read of the sheet.
import { WEDNESDAY_10, taskRecord } from "./harness.mjs";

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
    return opened;
  };
}
