// Adding while earlier adds still wait for the plan, as one table for the fields that add a task:
// Today's quick add (e2e/today.test.mjs) and the Board's "Add a task" (e2e/board.test.mjs). The
// test holds plan_create_task's answers and hands them out in order, as the plan answers.
import assert from "node:assert/strict";
import { taskRecord, until } from "./harness.mjs";

/**
 * Each case types into the field, which keeps focus throughout: a string is typed, "Enter" pressed,
 * `{ answers }` hands out that many held adds' answers, oldest first. `sent`: the titles sent;
 * `listed`: the view's titles then; `field`: what the field holds; `toast`: the failure's title.
 */
export const ADD_WHILE_WAITING = [
  {
    name: "two titles entered before the first add answers are two tasks; what follows stays",
    steps: ["Draw the site plan", "Enter", "Call the council about the permit", "Enter", "Order the", { answers: ["ok", "ok"] }],
    sent: ["Draw the site plan", "Call the council about the permit"],
    listed: ["Draw the site plan", "Call the council about the permit"],
    field: "Order the",
  },
  {
    name: "a failed add gives its title back in front of what was typed since, and typing goes on behind",
    steps: ["Draw the site plan", "Enter", "Call", { answers: ["fail"] }, " the council"],
    sent: ["Draw the site plan"],
    listed: [],
    field: "Draw the site plan Call the council",
    toast: "Couldn't add the task",
  },
];

/** plan_create_task's answers, held until the test hands them out. */
function heldCreates() {
  const waiting = [];
  let nextId = 100;
  return {
    waiting,
    answer: ({ title, bucket, project }) =>
      new Promise((resolve, reject) =>
        waiting.push({
          ok: () => resolve(taskRecord(nextId++, { title, bucket, project: project ?? "" })),
          fail: () => reject("database is locked"),
        }),
      ),
  };
}

/**
 * Runs one case in a page of its own. view: `go(page)` brings the field up, `field` is its name,
 * `titles(page)` the locator of the titles the view lists.
 */
export async function addWhileWaiting(open, view, { steps, sent, listed, field, toast }) {
  const creates = heldCreates();
  const { page, close, bridge, failures } = await open("", { bridge: { plan_create_task: creates.answer } });
  await view.go(page);
  const input = page.getByRole("textbox", { name: view.field });
  await input.focus();
  for (const step of steps) {
    if (step === "Enter") await page.keyboard.press("Enter");
    else if (typeof step === "string") await page.keyboard.type(step);
    else {
      await until("the adds to be sent", () => creates.waiting.length === step.answers.length);
      for (const outcome of step.answers) creates.waiting.shift()[outcome]();
      await bridge.answered();
    }
  }
  assert.deepEqual(bridge.calls("plan_create_task").map((args) => args.title), sent);
  if (listed.length > 0) await view.titles(page).filter({ hasText: listed.at(-1) }).waitFor();
  assert.deepEqual(await view.titles(page).allInnerTexts(), listed);
  assert.equal(await input.inputValue(), field);
  if (toast) {
    await page.locator(".qlm-toast").waitFor();
    assert.equal(await page.locator(".qlm-toast-title").innerText(), toast);
  }
  assert.deepEqual(failures, []);
  await close();
}
