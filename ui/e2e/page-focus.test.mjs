// Where focus lands after an overlay closes, in Debian's Chromium on the sample plan: on the control
// that opened it, or on the row or control now in its place; and where it goes on from a control
// disabled or removed while it held focus. The cases are the real window's (pageKeys.mjs), driven
// here by Playwright's pointer and keys.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, chooseOption, goTo, pageHarness, settled, taskRecord, until } from "./harness.mjs";
import { FILES_TASK, FILES_TASK_UPDATES, FOCUS_CASES, HELD_ANSWER, LOST_FOCUS_CASES, OVERLAYS, fileNames, findControl, focusedName } from "./pageKeys.mjs";

const { open } = pageHarness();

/** The focus table's driver in Chromium: Playwright's pointer and keys. */
function chromiumUser(page) {
  const found = async (scope, name) => {
    const el = (await page.evaluateHandle(findControl, [scope, name])).asElement();
    assert.ok(el, `no control ${name} in ${scope}`);
    return el;
  };
  return {
    goTo: (view) => goTo(page, view),
    click: async (scope, name) => (await found(scope, name)).click(),
    focus: async (scope, name) => (await found(scope, name)).focus(),
    clickOption: (label) => chooseOption(page, label),
    focusNth: (selector, i) => page.locator(selector).nth(i).focus(),
    clickNth: (selector, i) => page.locator(selector).nth(i).click(),
    hover: (selector) => page.locator(selector).first().hover(),
    press: async (...keys) => {
      for (const key of keys) await page.keyboard.press(key);
    },
    opened: async (overlay) => {
      await page.waitForFunction((sel) => document.querySelector(sel)?.hasAttribute("data-open"), OVERLAYS[overlay]);
      await settled(page);
    },
    closed: (overlay) => page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay]),
    inPage: (fn, arg) => page.evaluate(fn, arg),
    until: (what, fn, arg) =>
      page.waitForFunction(fn, arg, { timeout: 5000 }).then(
        (held) => held.jsonValue(),
        () => {
          throw new Error(`timed out waiting for ${what}`);
        },
      ),
    labels: (selector) => page.locator(selector).evaluateAll((els) => els.map((el) => el.getAttribute("aria-label"))),
    focused: () => page.evaluate(focusedName),
  };
}

/**
 * The page as inside the desktop window, with no task yet, whose assistant answers once told to:
 * `holdAnswers` and `answer` for the driver. The notes it proposes are taken.
 */
function heldAssistant() {
  let holding = false;
  let waiting = [];
  const answers = {
    ai_plan_assistant: () => (holding ? new Promise((resolve) => waiting.push(resolve)) : HELD_ANSWER),
    plan_add_note: () => [],
  };
  return {
    answers,
    holdAnswers: () => {
      holding = true;
    },
    answer: () => until("the question asked", () => waiting.length > 0).then(() => {
      holding = false;
      for (const resolve of waiting.splice(0)) resolve(HELD_ANSWER);
    }),
  };
}

/** The page as inside the desktop window, with FILES_TASK alone on Today carrying `count` files; they are removed as asked. */
function filesTask(count) {
  const at = WEDNESDAY_10.getTime() / 1000;
  let task = taskRecord(1, {
    title: FILES_TASK,
    files: fileNames(count).map((name, i) => ({ id: i + 1, path: `/home/ann/Photos/${name}`, name, added_at: at - 3600 + i, exists: true })),
    comments: Array.from({ length: FILES_TASK_UPDATES }, (_, i) => ({ id: i + 1, body: `Update ${i + 1}`, created_at: at - 86400 + i })),
  });
  return {
    plan_list_tasks: () => [task],
    plan_detach_file: ({ fileId }) => {
      task = { ...task, files: task.files.filter((file) => file.id !== fileId) };
      return task;
    },
  };
}

/** The page as inside the desktop window, with `count` open tasks on Today, Row 01 first; their changes are taken. */
function todayTasks(count) {
  let tasks = Array.from({ length: count }, (_, i) => taskRecord(i + 1, { title: `Row ${String(i + 1).padStart(2, "0")}` }));
  return {
    plan_list_tasks: () => tasks,
    plan_update_task: ({ id, patch }) => {
      tasks = tasks.map((task) => (task.id === id ? { ...task, ...patch } : task));
      return tasks.find((task) => task.id === id);
    },
  };
}

describe("focus after an overlay closes", () => {
  for (const c of FOCUS_CASES) {
    test(c.name, async () => {
      const { page, close, failures } = await open("?demo");
      await page.locator(".today-list").waitFor();
      const expected = await c.run(chromiumUser(page));
      await page.waitForFunction(`(${focusedName})() === ${JSON.stringify(expected)}`, undefined, { timeout: 2500 }).catch(() => {});
      assert.equal(await page.evaluate(focusedName), expected);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

describe("focus lost from a control disabled or removed while it held it", () => {
  for (const c of LOST_FOCUS_CASES) {
    test(c.name, async () => {
      const assistant = heldAssistant();
      const bridge = c.asks ? assistant.answers : c.files ? filesTask(c.files) : c.today ? todayTasks(c.today) : undefined;
      const { page, close, failures } = await open(bridge ? "" : "?demo", bridge ? { bridge } : {});
      await page.locator(".ws").waitFor();
      await c.run({ ...chromiumUser(page), holdAnswers: assistant.holdAnswers, answer: assistant.answer });
      assert.deepEqual(failures, []);
      await close();
    });
  }
});
