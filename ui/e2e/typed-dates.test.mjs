// Dates and times typed by keyboard in Debian's Chromium, as a user without a picker does: the
// field keeps what is typed and sends one value when it is committed (Tab, Enter, Save).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, pageHarness, taskRecord, until } from "./harness.mjs";
import { sheetOpener, state, valueFieldCase } from "./taskSheet.mjs";

const { open } = pageHarness();

const T0 = WEDNESDAY_10.getTime() / 1000;
const sheet = (page) => page.getByRole("dialog", { name: "Task" });
const patches = (bridge) => bridge.calls("plan_update_task").map((call) => call.patch);

/** Types `steps` in order: a text is typed, a key name in braces pressed ("{ArrowRight}"). */
async function typeSteps(page, steps) {
  for (const step of steps) {
    const key = /^\{(\w+)\}$/.exec(step);
    if (key) await page.keyboard.press(key[1]);
    else await page.keyboard.type(step);
  }
}

/**
 * Tabs out of the field: Tab first walks the parts after the focused one and the picker button, at
 * most seven from a date and time's first part.
 */
async function leave(page, input) {
  for (let i = 0; i < 8 && (await input.evaluate((el) => el === document.activeElement)); i += 1) await page.keyboard.press("Tab");
  assert.equal(await input.evaluate((el) => el === document.activeElement), false);
}

/** The desktop window with one task on Today and its sheet open; patches apply as the native side would. */
async function openSheet(fields) {
  let task = taskRecord(1, { title: "Call the bank", bucket: "today", created_at: T0 - 7200, ...fields });
  const opened = await open("", {
    bridge: {
      plan_list_tasks: () => [task],
      plan_update_task: ({ patch }) => (task = { ...task, ...patch }),
    },
  });
  await opened.page.getByRole("button", { name: "Call the bank", exact: true }).click();
  await sheet(opened.page).waitFor();
  return opened;
}

// Berlin is UTC+1 until 29 March 2026: a due day is 16:00 UTC, a typed local time one hour earlier in UTC.
const cases = [
  { name: "an empty Due, left with Tab", field: "Due", fields: {}, keys: ["12182026"], commit: "Tab", value: "2026-12-18", patch: { due_at: Date.UTC(2026, 11, 18, 16) / 1000 } },
  { name: "a Due already set, committed with Enter", field: "Due", fields: { due_at: T0 + 86400 }, keys: ["03142026"], commit: "Enter", value: "2026-03-14", patch: { due_at: Date.UTC(2026, 2, 14, 16) / 1000 } },
  { name: "an empty Remind me, date and time", field: "Remind me", fields: {}, keys: ["03062026", "{ArrowRight}", "0230P"], commit: "Tab", value: "2026-03-06T14:30", patch: { remind_at: Date.UTC(2026, 2, 6, 13, 30) / 1000 } },
  { name: "a Remind me already set, committed with Enter", field: "Remind me", fields: { remind_at: T0 - 600 }, keys: ["03072026", "{ArrowRight}", "0815A"], commit: "Enter", value: "2026-03-07T08:15", patch: { remind_at: Date.UTC(2026, 2, 7, 7, 15) / 1000 } },
];

describe("dates typed in the task sheet", () => {
  for (const c of cases) {
    test(`${c.name} stores exactly what was typed, once, when committed`, async () => {
      const { page, bridge, close, failures } = await openSheet(c.fields);
      const input = sheet(page).getByLabel(c.field, { exact: true });
      await input.focus();
      // A year may run to six digits: the arrow key moves on to the time, as a user would.
      await typeSteps(page, c.keys);
      // Nothing goes out while typing, and the field shows the user's text.
      await bridge.answered();
      assert.deepEqual(patches(bridge), []);
      assert.equal(await input.inputValue(), c.value);
      if (c.commit === "Tab") await leave(page, input);
      else await page.keyboard.press(c.commit);
      await until("the committed value", () => patches(bridge).length > 0);
      await bridge.answered();
      assert.deepEqual(patches(bridge), [c.patch]);
      assert.equal(await input.inputValue(), c.value);
      assert.deepEqual(failures, []);
      await close();
    });
  }

  test("a half-typed date sends nothing and says what is missing; emptying a set date sends null", async () => {
    const { page, bridge, close } = await openSheet({ due_at: T0 + 86400 });
    const due = sheet(page).getByLabel("Due", { exact: true });
    await due.focus();
    // The month cleared: the field is half typed.
    await page.keyboard.press("Backspace");
    await leave(page, due);
    const error = sheet(page).locator(".qlm-field-error");
    await error.waitFor();
    assert.equal(await error.innerText(), "Type the whole date, with a four-digit year.");
    await bridge.answered();
    assert.deepEqual(patches(bridge), []);
    // A year of two digits is not a year the user meant.
    await due.focus();
    await page.keyboard.type("031426");
    await page.keyboard.press("Enter");
    await bridge.answered();
    assert.deepEqual(patches(bridge), []);
    assert.equal(await error.innerText(), "Type the whole date, with a four-digit year.");
    await due.fill("");
    await leave(page, due);
    await until("the emptied date", () => patches(bridge).length > 0);
    assert.deepEqual(patches(bridge), [{ due_at: null }]);
    await close();
  });
});

// Due and Remind me through saves that wait, fail and meet a change made elsewhere, as the text
// fields go in task-sheet.test.mjs. Typed by keys: a value set at once is a pick, saved at once.
// Every day is in Berlin's winter time, UTC+1: a due day is 16:00 UTC.
const dueAt = (day) => Date.UTC(...day.split("-").map((n, i) => Number(n) - (i === 1 ? 1 : 0)), 16) / 1000;
const remindAt = (at) => new Date(`${at}:00+01:00`).getTime() / 1000;
const dateFields = [
  {
    label: "Due",
    key: "due_at",
    values: [
      ["2026-03-14", "03142026"],
      ["2026-03-20", "03202026"],
      ["2027-03-20"],
      ["2026-03-10", "03102026"],
      ["2026-03-11", "03112026"],
      ["2026-03-12", "03122026"],
    ].map(([day, keys]) => [day, dueAt(day), [keys]]),
    theirs: [dueAt("2026-03-25"), "Mar 25, 2026"],
    closeBy: "Escape",
    retry: "listing",
  },
  {
    label: "Remind me",
    key: "remind_at",
    values: [
      ["2026-03-06T14:30", "03062026", "0230P"],
      ["2026-03-07T08:15", "03072026", "0815A"],
      ["2026-03-07T20:15"],
      ["2026-03-09T09:00", "03092026", "0900A"],
      ["2026-03-10T10:00", "03102026", "1000A"],
      ["2026-03-11T11:00", "03112026", "1100A"],
    ].map(([at, day, time]) => [at, remindAt(at), [day, "{ArrowRight}", time]]),
    theirs: [remindAt("2026-03-16T08:00"), "Mar 16, 2026, 8:00 AM"],
    closeBy: "scrim",
    retry: "close",
  },
];

describe("dates while their saves wait, fail and meet changes made elsewhere", () => {
  const openOnTask = sheetOpener(open);
  for (const field of dateFields) {
    test(`${field.label}: sent once, typing kept over answers and changes elsewhere, a failed save kept through closing`, () =>
      valueFieldCase(openOnTask, {
        ...field,
        write: async (page, input, [, , keys]) => {
          await input.evaluate((el) => el.blur());
          await input.focus();
          await typeSteps(page, keys);
        },
        // The last part typed stays focused: its value moves up one.
        typeOn: (page) => page.keyboard.press("ArrowUp"),
        commit: (page) => page.keyboard.press("Enter"),
        leave: async (page, input) => {
          await input.focus();
          await leave(page, input);
        },
      }));
  }
});

// Parts typed that make no value yet are the user's typing: a change made elsewhere meanwhile leaves
// them, says so, and nothing stored mixes its parts with the user's.
describe("a date half typed when it is changed elsewhere", () => {
  const openOnTask = sheetOpener(open);
  for (const c of [
    {
      field: "Due",
      key: "due_at",
      first: ["1215"],
      theirs: dueAt("2031-01-06"),
      note: "Changed elsewhere to “Jan 6, 2031”. Yours is kept and saves when you leave the field; Escape takes theirs.",
      rest: ["2030"],
      value: "2030-12-15",
      stored: dueAt("2030-12-15"),
    },
    {
      field: "Remind me",
      key: "remind_at",
      first: ["12172030", "{ArrowRight}", "09"],
      theirs: remindAt("2031-01-06T08:00"),
      note: "Changed elsewhere to “Jan 6, 2031, 8:00 AM”. Yours is kept and saves when you leave the field; Escape takes theirs.",
      rest: ["30A"],
      value: "2030-12-17T09:30",
      stored: remindAt("2030-12-17T09:30"),
    },
  ]) {
    test(`${c.field}: the parts stay, the note says theirs came, and what is stored is the user's date`, async () => {
      const { page, bridge, close, failures } = await openOnTask();
      const input = sheet(page).getByLabel(c.field, { exact: true });
      const field = input.locator("xpath=ancestor::*[contains(@class, 'qlm-field')][1]");
      await input.focus();
      await typeSteps(page, c.first);
      assert.deepEqual(await input.evaluate((el) => [el.value, el.validity.badInput]), ["", true]);
      state.task = { ...state.task, [c.key]: c.theirs };
      await bridge.emit("plan-updated");
      await field.getByText(c.note).waitFor();
      assert.deepEqual(await input.evaluate((el) => [el.value, el.validity.badInput]), ["", true], "the parts typed were replaced");
      await typeSteps(page, c.rest);
      assert.equal(await input.inputValue(), c.value);
      await leave(page, input);
      await until("the user's date", () => patches(bridge).length > 0);
      await bridge.answered();
      assert.deepEqual(patches(bridge), [{ [c.key]: c.stored }]);
      assert.equal(await field.getByText(/Changed elsewhere/).count(), 0);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

// Typed over an empty time and over a set one; Enter commits the field and saves the routine, Save
// after leaving the field saves it too.
for (const [name, routines, keys, save] of [
  ["a new routine's empty time, saved with Enter", [], ["0830A"], "Enter"],
  ["an edited routine's time, saved with Save", [{ id: 4, title: "Stretch", project: "", priority: "normal", estimate_minutes: null, days: [1, 2, 3, 4, 5], remind_minute: 540, active: true, last_run_on: null }], ["0830"], "Save"],
]) {
  test(`${name} is the time typed`, async () => {
    const saved = [];
    const { page, close, failures } = await open("", {
      bridge: {
        plan_list_routines: () => routines,
        plan_save_routine: ({ routine }) => (saved.push(routine), { ...routine, id: 4 }),
      },
    });
    await page.getByRole("navigation").getByRole("button", { name: "Routines" }).click();
    if (routines.length) await page.getByRole("button", { name: "Edit Stretch" }).click();
    else await page.getByRole("button", { name: "New routine" }).first().click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("textbox", { name: "What" }).fill("Stretch");
    const time = dialog.getByLabel("Remind me at");
    await time.focus();
    await typeSteps(page, keys);
    assert.equal(await time.inputValue(), "08:30");
    if (save === "Enter") await page.keyboard.press("Enter");
    else await dialog.locator(".qlm-overlay-footer .qlm-button[data-variant=primary]").click();
    await until("the save", () => saved.length > 0);
    assert.deepEqual([saved.length, saved[0].title, saved[0].remind_minute], [1, "Stretch", 8 * 60 + 30]);
    assert.deepEqual(failures, []);
    await close();
  });
}
