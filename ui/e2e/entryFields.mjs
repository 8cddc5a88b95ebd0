// The fields that send what is typed as a new entry, as one table run for each of them: Today's quick
// add (today.test.mjs), the Board's "Add a task" (board.test.mjs), the quick note (notes.test.mjs),
// the task sheet's "Add an update" (task-sheet-files.test.mjs) and the assistant's prompt
// (assistant.test.mjs). The test holds the command's answers and hands them out in order, as the
// plan answers them. The cases of one field share one page: each leaves the field empty.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { isDeepStrictEqual } from "node:util";
import { LOOKS, WEDNESDAY_10, contrastCheck, settled, shot, spills, taskRecord, until } from "./harness.mjs";

/**
 * Each case types into the field, which keeps focus throughout: a string is typed, "send" presses
 * the field's send key, `{ answers }` hands out that many held answers, oldest first, `{ check }`
 * looks at the field and the held lines there, "looks" at the held line in each window, `{ retry }`
 * and `{ discard }` press a held line's buttons, `{ leave }` closes the overlay or switches the view
 * that way, "back" brings the field up again. Then `sent`: what went out; `stored`: the entries the
 * view then shows as stored, in the order sent; `field`: the field's text; `held`: the entries
 * offered apart; `toast`: the last failure's toast shows. `queues`: only for fields that send while
 * an earlier entry waits.
 */
export const ENTRY_CASES = [
  {
    name: "what is typed while an entry is on its way stays in the field",
    steps: ["Lima", "send", "November", { answers: ["ok"] }],
    sent: ["Lima"],
    stored: ["Lima"],
    field: "November",
  },
  {
    name: "two entries sent before the first is answered are stored as two; what follows stays",
    queues: true,
    steps: ["Lima", "send", "Mike", "send", "November", { answers: ["ok", "ok"] }],
    sent: ["Lima", "Mike"],
    stored: ["Lima", "Mike"],
    field: "November",
  },
  {
    name: "sending twice sends once",
    steps: ["Lima", "send", "send", { answers: ["ok"] }],
    sent: ["Lima"],
    stored: ["Lima"],
    field: "",
  },
  {
    name: "a failed entry comes back into the empty field, typing goes on behind it, and the toast tells why",
    steps: ["Lima", "send", { answers: ["fail"] }, " November"],
    sent: ["Lima"],
    field: "Lima November",
    toast: true,
  },
  {
    name: "a failed entry is offered apart from what was typed since; Try again sends it alone",
    steps: [
      "Lima",
      "send",
      "November",
      { answers: ["fail"] },
      { check: { field: "November", held: ["Lima"] } },
      "looks",
      { retry: "Lima" },
      { answers: ["ok"] },
      "send",
      { answers: ["ok"] },
    ],
    sent: ["Lima", "Lima", "November"],
    stored: ["Lima", "November"],
    field: "",
  },
];

/** The cases of leaving the field and coming back, one for each of the view's ways of leaving. */
const leaveCases = (ways) =>
  ways.map((way) => ({
    name: `left by ${way} while an entry is on its way and failed meanwhile: the text and the failed entry are there on return`,
    steps: ["Lima", "send", "November", { leave: way }, { answers: ["fail"] }, "back"],
    sent: ["Lima"],
    field: "November",
    held: ["Lima"],
  }));

/**
 * The ways of closing an overlay (`overlay(page)`, its locator): Escape from the field, its Close
 * button and a click on the scrim beside it; each waits until it has gone.
 */
export function overlayLeaves(overlay) {
  const closing = (close) => async (page) => {
    await close(page);
    await overlay(page).waitFor({ state: "detached" });
  };
  return {
    Escape: closing((page) => page.keyboard.press("Escape")),
    "the Close button": closing((page) => overlay(page).getByRole("button", { name: "Close", exact: true }).click()),
    "a click on the scrim": closing((page) => page.mouse.click(40, 400)),
  };
}

const AT = WEDNESDAY_10.getTime() / 1000;
const notesOf = (kept) => kept.map(({ body }, i) => ({ id: i + 1, body, created_at: AT, done_at: null })).reverse();
/** The task whose sheet the update field is in, with the updates stored so far. */
export const UPDATED_TASK = "Call the bank";
const updatedTask = (kept) =>
  taskRecord(1, { title: UPDATED_TASK, comments: kept.map(({ body }, i) => ({ id: i + 1, body, created_at: AT })) });

/**
 * The native side of each field's command: `text(args)` is the entry it was sent, `answer(args,
 * kept)` its answer once the entries `kept` (their arguments, this one last) are stored, `reads`
 * what the page reads of them, and `toast` the title of a failure's toast.
 */
const COMMANDS = {
  plan_create_task: {
    text: (args) => args.title,
    answer: ({ title, bucket, project }, kept) => taskRecord(99 + kept.length, { title, bucket, project: project ?? "" }),
    reads: () => ({}),
    toast: "Couldn't add the task",
  },
  plan_add_note: {
    text: (args) => args.body,
    answer: (_args, kept) => notesOf(kept),
    reads: (kept) => ({ plan_list_notes: () => notesOf(kept), plan_activity: () => [] }),
    toast: "Couldn't save the note",
  },
  plan_add_comment: {
    text: (args) => args.body,
    answer: (_args, kept) => updatedTask(kept),
    reads: (kept) => ({ plan_list_tasks: () => [updatedTask(kept)] }),
    toast: "Couldn't add the update",
  },
  ai_plan_assistant: {
    text: (args) => args.request.message,
    answer: ({ request }) => ({ reply: request.message, actions: [] }),
    reads: () => ({}),
    toast: "Quillmark AI couldn't answer",
    // A prompt is sent for an answer, not stored.
    outcome: "wasn't answered",
  },
};

/**
 * The command's answers, held until the test hands them out, and its reads, as the native side
 * gives them; each failure has a text of its own.
 */
function heldAnswers(name) {
  const { answer, reads } = COMMANDS[name];
  const waiting = [];
  const kept = [];
  let failures = 0;
  const ok = (args, resolve) => () => {
    kept.push(args);
    resolve(answer(args, kept));
  };
  return {
    waiting,
    failure: () => `database is locked (${failures})`,
    bridge: {
      ...reads(kept),
      [name]: (args) =>
        new Promise((resolve, reject) =>
          waiting.push({ ok: ok(args, resolve), fail: () => reject(`database is locked (${++failures})`) }),
        ),
    },
  };
}

/** Reads until the reading equals `expected` (what the page shows after an answer may render late). */
async function settlesTo(what, read, expected) {
  const end = Date.now() + 5000;
  for (;;) {
    const reading = await read();
    if (isDeepStrictEqual(reading, expected) || Date.now() > end) return assert.deepEqual(reading, expected, what);
  }
}

/**
 * Registers the table for one field in a describe of its own, on one page. view:
 * - `label`, the field's accessible name; `sendKey` ("Enter" by default); `command`, the command
 *   that stores an entry (one of COMMANDS);
 * - `show(page)` brings the field up; `shown(page)` the stored entries the view shows, in the
 *   order sent (the assistant shows only the last answer: `showsLast`);
 * - `leaves`, the ways of leaving the field by name, each a function of the page;
 * - `looks: { frame, shot }` for the fields the held line is looked at in: the selector of what it
 *   must stay inside, and the name of its screenshots;
 * - `oneAtATime`: the field does not send while an entry waits.
 */
export function entryFieldTable(open, view) {
  describe(`${view.label}: entries sent while earlier ones wait, fail, or the field goes away`, () => {
    const answers = heldAnswers(view.command);
    let opened;
    before(async () => {
      opened = await open("", { bridge: answers.bridge });
      await view.show(opened.page);
    });
    after(() => opened.close());

    const cases = [...ENTRY_CASES.filter((c) => !(c.queues && view.oneAtATime)), ...leaveCases(Object.keys(view.leaves))];
    for (const c of cases) test(c.name, () => runCase(opened, view, answers, c));
  });
}

/**
 * The held line in each of the windows the views are looked at in: inside `frame`, every text
 * readable, and a screenshot, test-results/held-{shot}-{look}.png. The window is put back.
 */
async function heldLooks(page, { frame, shot: name }) {
  const look = async ({ width, height, colorScheme }) => {
    await page.setViewportSize({ width, height });
    await page.emulateMedia({ colorScheme });
    // Past the sidebar's slide into its drawer and the change of scheme.
    await page.waitForFunction((narrow) => !narrow || document.querySelector(".ws-side").getBoundingClientRect().right <= 0, width <= 860);
    await settled(page);
    // Clear of the failure's toast in the corner.
    await page.locator(".qlm-held").evaluate((held) => held.scrollIntoView({ block: "center" }));
  };
  for (const window of LOOKS) {
    await look(window);
    assert.deepEqual(await spills(page, frame), [], window.name);
    assert.deepEqual((await contrastCheck(page, ".qlm-held")).filter((text) => text.outcome !== "pass"), [], window.name);
    await shot(page, `held-${name}-${window.name}`);
  }
  await look(LOOKS[0]);
}

async function runCase({ page, bridge, failures }, view, answers, { steps, sent, stored = [], field, held = [], toast }) {
  const input = () => page.getByRole("textbox", { name: view.label });
  const heldLines = () => page.locator(".qlm-held .qlm-held-note").allTextContents();
  const outcome = COMMANDS[view.command].outcome ?? "wasn't saved";
  const said = (entries) => entries.map((entry) => `“${entry}” ${outcome}.`);
  const discard = (entry) => page.getByRole("button", { name: `Discard “${entry}”`, exact: true }).click();
  const before = bridge.calls(view.command).length;
  await input().focus();
  for (const step of steps) {
    if (step === "send") {
      await page.keyboard.press(view.sendKey ?? "Enter");
    } else if (step === "looks") {
      if (view.looks) await heldLooks(page, view.looks);
    } else if (step === "back") {
      await view.show(page);
      await input().focus();
    } else if (typeof step === "string") {
      await page.keyboard.type(step);
    } else if (step.answers) {
      await until("the entries to be sent", () => answers.waiting.length === step.answers.length);
      for (const outcome of step.answers) answers.waiting.shift()[outcome]();
      await bridge.answered();
    } else if (step.check) {
      await settlesTo("the field", () => input().inputValue(), step.check.field);
      assert.deepEqual(await heldLines(), said(step.check.held));
    } else if (step.retry) {
      await page.locator(".qlm-held li", { hasText: `“${step.retry}”` }).getByRole("button", { name: "Try again" }).click();
    } else if (step.discard) {
      await discard(step.discard);
    } else {
      await view.leaves[step.leave](page);
    }
  }
  assert.deepEqual(answers.waiting, []);
  assert.deepEqual(bridge.calls(view.command).slice(before).map(COMMANDS[view.command].text), sent);
  await settlesTo("the field", () => input().inputValue(), field);
  assert.deepEqual(await heldLines(), said(held));
  const shows = view.showsLast ? stored.slice(-1) : stored;
  if (shows.length > 0) {
    await settlesTo("the stored entries", async () => (await view.shown(page)).slice(-shows.length), shows);
  }
  if (toast) {
    const told = page.locator(".qlm-toast").filter({ hasText: answers.failure() });
    await told.waitFor();
    assert.equal(await told.locator(".qlm-toast-title").innerText(), COMMANDS[view.command].toast);
  }
  assert.deepEqual(failures, []);
  // The next case starts from an empty field.
  for (const entry of held) await discard(entry);
  await input().fill("");
}
