// Routines in Debian's Chromium: the demo plan on Wednesday 4 March 2026 at 10:00 in Berlin, the
// empty demo plan, and, through the recording bridge, what a switch and the dialog send.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { LOOKS, contrastCheck, goTo, pageHarness, settled, shot, spills, until } from "./harness.mjs";

const { open } = pageHarness();

const panel = (page) => page.locator(".panel").filter({ has: page.getByRole("heading", { name: "Routines" }) });
const lines = (page) => page.locator(".routine-list > li");
const line = (page, title) => lines(page).filter({ has: page.locator(".routine-title", { hasText: title }) });
const dialog = (page) => page.getByRole("dialog");
const primary = (page) => dialog(page).locator(".qlm-overlay-footer .qlm-button[data-variant=primary]");
const dayButtons = (page) => dialog(page).getByRole("group", { name: "Days" }).getByRole("button");
const toast = (page) => page.locator(".qlm-toast");

/** The pressed day buttons' names, in button order. */
const pressedDays = (page) =>
  dayButtons(page).evaluateAll((buttons) => buttons.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.textContent));

/** Each line as its title and its meta items. */
const lineTexts = (page) =>
  lines(page).evaluateAll((items) =>
    items.map((li) => [li.querySelector(".routine-title").textContent, [...li.querySelectorAll(".task-meta > *")].map((m) => m.textContent)]),
  );

/** A routine as the native side lists it. */
const routineRecord = (id, fields = {}) => ({
  id,
  title: `Routine ${id}`,
  project: "",
  priority: "normal",
  estimate_minutes: null,
  days: [1, 2, 3, 4, 5],
  remind_minute: null,
  active: true,
  last_run_on: null,
  ...fields,
});

describe("the sample routines", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await open("?demo"));
    await goTo(page, "Routines");
    await lines(page).first().waitFor();
  });
  after(() => close());

  test("the panel, its sentence and the lines by title with their meta", async () => {
    assert.match(
      await panel(page).locator("p.muted").innerText(),
      /^Things you do on a schedule\. Quillmark puts them on your Today list on the right days, and reminds you at the time you pick\. If one isn't done, it carries over instead of piling up\.$/,
    );
    assert.deepEqual(await lineTexts(page), [
      ["Back up the project drive", ["Mon", "10m", "Paused"]],
      ["Check site emails", ["Office", "Weekdays", "9:00 AM", "15m"]],
      ["Weekly report to the client", ["Hillside", "Fri", "2:00 PM", "45m"]],
    ]);
  });

  test("a paused line is muted and its switch offers to turn it on", async () => {
    const paused = line(page, "Back up the project drive");
    const active = line(page, "Check site emails");
    const colour = (l) => l.locator(".routine-title").evaluate((el) => getComputedStyle(el).color);
    assert.notEqual(await colour(paused), await colour(active));
    assert.equal(await paused.getByRole("switch", { name: "Turn on Back up the project drive" }).getAttribute("aria-checked"), "false");
    assert.equal(await active.getByRole("switch", { name: "Pause Check site emails" }).getAttribute("aria-checked"), "true");
    for (const title of ["Back up the project drive", "Check site emails"]) {
      assert.equal(await line(page, title).getByRole("button", { name: `Edit ${title}` }).count(), 1);
      assert.equal(await line(page, title).getByRole("button", { name: `Delete ${title}` }).count(), 1);
    }
  });

  test("the dialog: its title, presets, day toggling and validity; Cancel sends nothing", async () => {
    await page.getByRole("button", { name: "New routine" }).click();
    await dialog(page).waitFor();
    assert.equal(await dialog(page).locator(".qlm-overlay-title").innerText(), "New routine");
    const what = dialog(page).getByRole("textbox", { name: "What" });
    assert.equal(await what.evaluate((el) => el === document.activeElement), true);
    assert.equal(await what.getAttribute("placeholder"), "Check site emails");
    assert.deepEqual(await dayButtons(page).allInnerTexts(), ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
    assert.deepEqual(await pressedDays(page), ["Mon", "Tue", "Wed", "Thu", "Fri"]);
    assert.equal(await dialog(page).getByRole("textbox", { name: "Remind me at" }).inputValue(), "09:00");
    assert.equal(await primary(page).innerText(), "Add routine");
    // A title of blanks is no title.
    assert.equal(await primary(page).isDisabled(), true);
    await what.fill("   ");
    assert.equal(await primary(page).isDisabled(), true);
    await what.fill("Stretch");
    assert.equal(await primary(page).isDisabled(), false);

    const preset = (name) => dialog(page).getByRole("button", { name, exact: true }).click();
    await preset("Weekly");
    assert.deepEqual(await pressedDays(page), ["Wed"]);
    await preset("Every day");
    assert.deepEqual(await pressedDays(page), ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
    await preset("Weekdays");
    assert.deepEqual(await pressedDays(page), ["Mon", "Tue", "Wed", "Thu", "Fri"]);
    await preset("Weekly");
    await dayButtons(page).filter({ hasText: "Wed" }).click();
    assert.deepEqual(await pressedDays(page), []);
    assert.equal(await primary(page).isDisabled(), true);
    await dayButtons(page).filter({ hasText: "Sat" }).click();
    assert.equal(await primary(page).isDisabled(), false);

    await dialog(page).getByRole("button", { name: "Cancel" }).click();
    await dialog(page).waitFor({ state: "detached" });
    assert.equal(await lines(page).count(), 3);
    assert.deepEqual(failures, []);
  });
});

describe("changing routines in the sample plan", () => {
  test("a new every-day routine puts its task on Today at once", async () => {
    const { page, close, failures } = await open("?demo");
    await goTo(page, "Routines");
    await page.getByRole("button", { name: "New routine" }).click();
    await dialog(page).getByRole("textbox", { name: "What" }).fill("Water the plants");
    await dialog(page).getByRole("button", { name: "Every day", exact: true }).click();
    await primary(page).click();
    await dialog(page).waitFor({ state: "detached" });
    await line(page, "Water the plants").waitFor();
    assert.deepEqual((await lineTexts(page))[2], ["Water the plants", ["Every day", "9:00 AM"]]);

    await goTo(page, "Today");
    const row = page.getByRole("region", { name: "Today" }).getByRole("button", { name: "Water the plants", exact: true });
    await row.waitFor();
    assert.deepEqual(await row.locator(".task-meta > *").allInnerTexts(), ["Routine"]);
    assert.deepEqual(failures, []);
    await close();
  });

  test("an edited routine without a reminder loses its bell; a deleted one leaves with a toast", async () => {
    const { page, close } = await open("?demo");
    await goTo(page, "Routines");
    await line(page, "Check site emails").getByRole("button", { name: "Edit Check site emails" }).click();
    assert.equal(await dialog(page).locator(".qlm-overlay-title").innerText(), "Edit routine");
    assert.equal(await primary(page).innerText(), "Save");
    await dialog(page).getByRole("textbox", { name: "Remind me at" }).fill("");
    await primary(page).click();
    await dialog(page).waitFor({ state: "detached" });
    await line(page, "Check site emails").locator(".task-meta > *", { hasText: "9:00 AM" }).waitFor({ state: "detached" });
    assert.deepEqual((await lineTexts(page))[1], ["Check site emails", ["Office", "Weekdays", "15m"]]);

    const title = "Weekly report to the client";
    await line(page, title).getByRole("button", { name: `Delete ${title}` }).click();
    await line(page, title).waitFor({ state: "detached" });
    await toast(page).waitFor();
    assert.equal(await toast(page).locator(".qlm-toast-title").innerText(), "Routine deleted");
    assert.equal(await toast(page).locator(".qlm-toast-description").innerText(), `${title}. Tasks it already added stay on your list.`);
    assert.equal(await toast(page).getAttribute("data-tone"), "neutral");
    assert.equal(await lines(page).count(), 2);
    await close();
  });
});

describe("routines inside the desktop window", () => {
  test("pausing sends the whole routine with active false; the line then reads Paused", async () => {
    let routines = [routineRecord(4, { title: "Check site emails", project: "Office", remind_minute: 540, last_run_on: "2026-03-04" })];
    const { page, close, bridge } = await open("", {
      bridge: {
        plan_list_routines: () => routines,
        plan_save_routine: ({ routine }) => {
          routines = [routine];
          return routine;
        },
      },
    });
    await goTo(page, "Routines");
    await page.getByRole("switch", { name: "Pause Check site emails" }).click();
    await page.getByRole("switch", { name: "Turn on Check site emails" }).waitFor();
    assert.deepEqual(bridge.calls("plan_save_routine"), [{ routine: { ...routineRecord(4), ...routines[0], active: false } }]);
    assert.deepEqual(bridge.calls("plan_save_routine")[0].routine, {
      id: 4,
      title: "Check site emails",
      project: "Office",
      priority: "normal",
      estimate_minutes: null,
      days: [1, 2, 3, 4, 5],
      remind_minute: 540,
      active: false,
      last_run_on: "2026-03-04",
    });
    assert.deepEqual((await lineTexts(page))[0], ["Check site emails", ["Office", "Weekdays", "9:00 AM", "Paused"]]);
    // A save lists the tasks again; the switch's save as well.
    assert.equal(bridge.calls("plan_list_tasks").length, 2);
    await close();
  });

  test("a refused switch stays as stored and tells why; an invalid dialog sends nothing on Enter", async () => {
    const { page, close, bridge } = await open("", {
      bridge: {
        plan_list_routines: () => [routineRecord(4, { title: "Stretch" })],
        plan_save_routine: () => {
          throw "database is locked";
        },
      },
    });
    await goTo(page, "Routines");
    const toggle = page.getByRole("switch", { name: "Pause Stretch" });
    await toggle.click();
    await toast(page).waitFor();
    assert.equal(await toast(page).locator(".qlm-toast-title").innerText(), "Couldn't save the routine");
    assert.equal(await toast(page).locator(".qlm-toast-description").innerText(), "database is locked");
    assert.equal(await toggle.getAttribute("aria-checked"), "true");

    await page.getByRole("button", { name: "Edit Stretch" }).click();
    const what = dialog(page).getByRole("textbox", { name: "What" });
    await what.fill(" ");
    await what.press("Enter");
    await what.fill("Stretch");
    for (const day of ["Mon", "Tue", "Wed", "Thu", "Fri"]) await dayButtons(page).filter({ hasText: day }).click();
    assert.deepEqual(await pressedDays(page), []);
    await what.press("Enter");
    assert.equal(bridge.calls("plan_save_routine").length, 1);
    assert.equal(await dialog(page).isVisible(), true);
    await close();
  });

  test("Enter again while the save waits sends nothing more; a Project typed meanwhile is saved too before the dialog closes", async () => {
    // Each save waits until the test answers it, with the routine as stored under id 4.
    const held = [];
    const { page, close, bridge, failures } = await open("", {
      bridge: {
        plan_list_routines: () => [],
        plan_save_routine: ({ routine }) => new Promise((stored) => held.push(() => stored({ ...routine, id: 4, last_run_on: null }))),
      },
    });
    await goTo(page, "Routines");
    await page.getByRole("button", { name: "New routine" }).first().click();
    const what = dialog(page).getByRole("textbox", { name: "What" });
    await what.fill("Stretch");
    await what.press("Enter");
    await until("the save", () => held.length === 1);
    await what.press("Enter");
    const project = dialog(page).getByRole("combobox", { name: "Project" });
    await project.fill("Home");
    await project.press("Enter");
    held.shift()();
    await until("the second save", () => held.length === 1);
    assert.equal(await dialog(page).isVisible(), true);
    held.shift()();
    await dialog(page).waitFor({ state: "detached" });
    const sent = bridge.calls("plan_save_routine").map(({ routine }) => [routine.id, routine.title, routine.project]);
    assert.deepEqual(sent, [
      [null, "Stretch", ""],
      [4, "Stretch", "Home"],
    ]);
    assert.deepEqual(failures, []);
    await close();
  });

  test("a failed delete tells why and keeps the line; no tasks are listed again", async () => {
    const { page, close, bridge } = await open("", {
      bridge: {
        plan_list_routines: () => [routineRecord(4, { title: "Stretch" })],
        plan_delete_routine: () => {
          throw "database is locked";
        },
      },
    });
    await goTo(page, "Routines");
    await page.getByRole("button", { name: "Delete Stretch" }).click();
    await toast(page).waitFor();
    assert.equal(await toast(page).locator(".qlm-toast-title").innerText(), "Couldn't delete the routine");
    assert.equal(await toast(page).locator(".qlm-toast-description").innerText(), "database is locked");
    assert.equal(await lines(page).count(), 1);
    assert.deepEqual(bridge.calls("plan_delete_routine"), [{ id: 4 }]);
    assert.equal(bridge.calls("plan_list_tasks").length, 1);
    await close();
  });
});

describe("the empty sample plan's routines", () => {
  test("an empty state whose button opens a new routine", async () => {
    const { page, close, failures } = await open("?demo=new");
    await goTo(page, "Routines");
    const empty = panel(page).locator(".qlm-empty");
    await empty.waitFor();
    assert.equal(await empty.locator(".qlm-empty-title").innerText(), "No routines yet");
    assert.equal(
      await empty.locator(".qlm-empty-description").innerText(),
      "Try “Check site emails” on weekdays at 9 AM, or “Send the weekly report” on Fridays.",
    );
    assert.equal(await lines(page).count(), 0);
    await shot(page, "routines-empty");
    await empty.getByRole("button", { name: "Add a routine" }).click();
    assert.equal(await dialog(page).locator(".qlm-overlay-title").innerText(), "New routine");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("how Routines look", () => {
  // Every text in the dialog, each pressed day above all, reads at 4.5:1 or better: the dark
  // scheme's accent fill is light, so its labels are dark.
  for (const colorScheme of ["light", "dark"]) {
    test(`every text in the dialog passes axe's contrast check with every day pressed, ${colorScheme}`, async (t) => {
      const { page, close, failures } = await open("?demo", { colorScheme });
      await goTo(page, "Routines");
      await page.getByRole("button", { name: "New routine" }).click();
      await dialog(page).getByRole("button", { name: "Every day", exact: true }).click();
      assert.deepEqual(await pressedDays(page), ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
      await settled(page);
      assert.deepEqual((await contrastCheck(page, ".qlm-dialog")).filter((text) => text.outcome !== "pass"), []);
      const days = await contrastCheck(page, ".day-picker [aria-pressed=true]");
      assert.deepEqual(
        days.map((day) => [day.text, day.outcome]),
        ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"].map((day) => [day, "pass"]),
      );
      t.diagnostic(`a pressed day: ${days[0].fg} on ${days[0].bg}, ${days[0].ratio}:1`);
      assert.deepEqual(failures, []);
      await close();
    });
  }

  for (const look of LOOKS) {
    test(`at ${look.width} px, ${look.colorScheme}`, async () => {
      const { page, close } = await open("?demo", look);
      await goTo(page, "Routines");
      await lines(page).first().waitFor();
      await page.mouse.move(0, 0);
      await shot(page, `routines-${look.name}`);
      assert.deepEqual(await spills(page, ".routines"), []);
      await line(page, "Weekly report to the client").getByRole("button", { name: "Edit Weekly report to the client" }).click();
      await dialog(page).waitFor();
      await settled(page);
      await shot(page, `routines-${look.name}-dialog`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
      await close();
    });
  }
});
