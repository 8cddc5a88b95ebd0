// The Board in Debian's Chromium: the demo plan on Wednesday 4 March 2026 at 10:00 in Berlin, the
// empty demo plan, and, through the recording bridge, what a drop sends.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { entryFieldTable } from "./entryFields.mjs";
import { LOOKS, goTo, pageHarness, shot, taskRecord } from "./harness.mjs";

const { open } = pageHarness();

const goBoard = (page) => goTo(page, "Board");
const column = (page, label) => page.getByRole("region", { name: label, exact: true });
const card = (scope, title) => scope.locator(".board-card").filter({ hasText: title });
const group = (page, name) => page.getByRole("group", { name });
const chip = (page, groupName, label) => group(page, groupName).getByRole("button", { name: label });
const toast = (page) => page.locator(".qlm-toast");
const STATUSES = ["To do", "In progress", "Waiting", "Done"];

/** The chips of a group as "label count" texts, with the pressed one marked. */
const chipTexts = (page, name) =>
  group(page, name)
    .locator(".chip")
    .evaluateAll((chips) =>
      chips.map((c) => `${c.getAttribute("aria-pressed") === "true" ? "*" : ""}${c.innerText.replace(/\s+/g, " ").trim()}`),
    );

/** Every column's head count and card titles, in board order. */
const board = (page) =>
  page.locator(".board-col").evaluateAll((cols) =>
    cols.map((c) => [
      c.getAttribute("aria-label"),
      c.querySelector(".board-col-head .muted").textContent,
      [...c.querySelectorAll(".board-card .task-title")].map((t) => t.textContent),
    ]),
  );

/** Drags a card onto a column's head, which stays in view however long the columns are. */
const drag = (from, to) => from.dragTo(to, { targetPosition: { x: 40, y: 20 } });

/** Drops text onto a column as if dragged in from outside the Board. */
async function dropText(locator, text) {
  const dataTransfer = await locator.page().evaluateHandle((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    return data;
  }, text);
  await locator.dispatchEvent("dragover", { dataTransfer });
  await locator.dispatchEvent("drop", { dataTransfer });
}

describe("the sample plan on the Board", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await open("?demo"));
    await goBoard(page);
    await column(page, "To do").waitFor();
  });
  after(() => close());

  test("the bucket chips count the open tasks; the project chips follow the projects", async () => {
    assert.deepEqual(await chipTexts(page, "When"), [
      "*Everything 10",
      "Today 5",
      "This week 2",
      "Next week 1",
      "Backlog 2",
    ]);
    assert.deepEqual(await chipTexts(page, "Project"), ["*All projects", "Billing", "Hillside", "Office", "Personal", "Product"]);
  });

  test("four columns in status order; Done by completion, newest first, the others by priority", async () => {
    assert.deepEqual(await board(page), [
      [
        "To do",
        "8",
        [
          "Send invoice #1042 to Marta",
          "Plan Q1 budget",
          "Check site emails",
          "Call the landlord about the lease renewal",
          "Update the portfolio site",
          "Book flights for the conference",
          "Archive 2023 project folders",
          "Try the new label printer",
        ],
      ],
      ["In progress", "1", ["Review drainage estimate for Hillside"]],
      ["Waiting", "1", ["Sketch the onboarding flow"]],
      ["Done", "2", ["Reply to the Hillside site inspection report", "Renew domain"]],
    ]);
    assert.deepEqual(
      await page.locator(".board-col-head .status-dot").evaluateAll((dots) => dots.map((d) => d.className)),
      ["status-dot tone-neutral", "status-dot tone-accent", "status-dot tone-warning", "status-dot tone-success"],
    );
  });

  test("a card: done button, title, meta line, bucket and priority tags, priority edge and running ring", async () => {
    const invoice = card(column(page, "To do"), "Send invoice #1042 to Marta");
    assert.deepEqual(await invoice.locator(".task-meta > *").allInnerTexts(), ["Billing", "Overdue · Yesterday", "15m"]);
    assert.deepEqual(await invoice.locator(".board-card-foot > *").allInnerTexts(), ["Today", "Urgent"]);
    assert.match(await invoice.getAttribute("class"), /priority-urgent/);
    assert.equal(await invoice.getByRole("button", { name: "Mark “Send invoice #1042 to Marta” done" }).count(), 1);
    // A normal priority shows no tag.
    assert.deepEqual(await card(page, "Call the landlord").locator(".board-card-foot > *").allInnerTexts(), ["Today"]);
    assert.deepEqual(await card(page, "Archive 2023").locator(".board-card-foot > *").allInnerTexts(), ["Backlog", "Low"]);

    const running = card(column(page, "In progress"), "Review drainage estimate");
    assert.match(await running.getAttribute("class"), /is-running/);
    assert.match(await running.evaluate((el) => getComputedStyle(el).boxShadow), /0px 0px 0px 2px/);
    const done = card(column(page, "Done"), "Renew domain");
    assert.equal(await done.locator(".task-title").evaluate((el) => getComputedStyle(el).textDecorationLine), "line-through");
    assert.deepEqual(failures, []);
  });
});

describe("filtering", () => {
  test("a project chip narrows the columns and leaves the counts; clicked again it shows all projects", async () => {
    const { page, close, failures } = await open("?demo");
    await goBoard(page);
    await chip(page, "Project", "Hillside").click();
    assert.deepEqual(await chipTexts(page, "Project"), ["All projects", "Billing", "*Hillside", "Office", "Personal", "Product"]);
    assert.deepEqual(await chipTexts(page, "When"), ["*Everything 10", "Today 5", "This week 2", "Next week 1", "Backlog 2"]);
    assert.deepEqual(await board(page), [
      ["To do", "0", []],
      ["In progress", "1", ["Review drainage estimate for Hillside"]],
      ["Waiting", "0", []],
      ["Done", "1", ["Reply to the Hillside site inspection report"]],
    ]);
    // An empty column says where cards go.
    assert.equal(await column(page, "To do").locator(".board-empty").innerText(), "Drag tasks here");

    await chip(page, "Project", "Hillside").click();
    assert.deepEqual(await chipTexts(page, "Project"), ["*All projects", "Billing", "Hillside", "Office", "Personal", "Product"]);
    await chip(page, "When", "This week").click();
    await chip(page, "Project", "Product").click();
    assert.deepEqual(await board(page), [
      ["To do", "1", ["Update the portfolio site"]],
      ["In progress", "0", []],
      ["Waiting", "0", []],
      ["Done", "0", []],
    ]);
    await chip(page, "Project", "All projects").click();
    assert.deepEqual((await board(page))[0], ["To do", "2", ["Plan Q1 budget", "Update the portfolio site"]]);
    assert.deepEqual(failures, []);
    await close();
  });

  test("a task added on the Board goes into the filtered bucket and project", async () => {
    const { page, close } = await open("?demo");
    await goBoard(page);
    const add = page.getByRole("textbox", { name: "Add a task" });
    assert.equal(await add.getAttribute("placeholder"), "Add a task");

    await chip(page, "When", "Next week").click();
    await chip(page, "Project", "Personal").click();
    await add.fill("  ");
    await add.press("Enter");
    await add.fill("Pack the charger");
    await add.press("Enter");
    const packed = card(column(page, "To do"), "Pack the charger");
    await packed.waitFor();
    assert.equal(await add.inputValue(), "");
    assert.deepEqual(await packed.locator(".task-meta > *").allInnerTexts(), ["Personal"]);
    assert.deepEqual(await packed.locator(".board-card-foot > *").allInnerTexts(), ["Next week"]);
    assert.deepEqual(await chipTexts(page, "When"), ["Everything 11", "Today 5", "This week 2", "*Next week 2", "Backlog 2"]);

    // With every bucket shown and no project chosen, a task goes into today without a project.
    await chip(page, "When", "Everything").click();
    await chip(page, "Project", "All projects").click();
    await add.fill("Water the plants");
    await add.press("Enter");
    const watered = card(column(page, "To do"), "Water the plants");
    await watered.waitFor();
    assert.deepEqual(await watered.locator(".task-meta > *").allInnerTexts(), []);
    assert.deepEqual(await watered.locator(".board-card-foot > *").allInnerTexts(), ["Today"]);
    await close();
  });
});

entryFieldTable(open, {
  label: "Add a task",
  command: "plan_create_task",
  show: goBoard,
  shown: (page) => column(page, "To do").locator(".task-title").allInnerTexts(),
  leaves: { "the sidebar": (page) => goTo(page, /^Today/) },
  // The narrowest place it stands in.
  looks: { frame: '.board-col[aria-label="To do"]', shot: "board" },
});

describe("dragging cards", () => {
  test("the column under a drag accepts it and is highlighted until the drag leaves the column", async () => {
    const { page, close } = await open("?demo");
    await goBoard(page);
    await column(page, "Waiting").locator(".board-card").waitFor();
    const highlighted = () => page.locator(".board-col.drag-over").evaluateAll((cols) => cols.map((c) => c.getAttribute("aria-label")));
    // Dispatches a drag event at the Waiting column; true when its default went ahead.
    const dispatch = (type, relatedTo) =>
      page.evaluate(
        ([type, relatedTo]) => {
          const col = document.querySelector('.board-col[aria-label="Waiting"]');
          const relatedTarget = relatedTo === "card" ? col.querySelector(".board-card") : document.body;
          const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer(), relatedTarget });
          return col.dispatchEvent(event);
        },
        [type, relatedTo],
      );
    assert.equal(await dispatch("dragover"), false);
    assert.deepEqual(await highlighted(), ["Waiting"]);
    await dispatch("dragleave", "card");
    assert.deepEqual(await highlighted(), ["Waiting"]);
    await dispatch("dragleave", "outside");
    assert.deepEqual(await highlighted(), []);
    await close();
  });

  test("a card dragged to In progress starts its timer and shows the running ring", async () => {
    const { page, close, failures } = await open("?demo");
    await goBoard(page);
    const title = "Call the landlord about the lease renewal";
    await drag(card(column(page, "To do"), title), column(page, "In progress"));
    const moved = card(column(page, "In progress"), title);
    await moved.waitFor();
    assert.match(await moved.getAttribute("class"), /is-running/);
    assert.equal(await card(column(page, "To do"), title).count(), 0);
    assert.equal(await page.locator(".board-col.drag-over").count(), 0);
    assert.equal(await toast(page).count(), 0);
    assert.deepEqual(failures, []);
    await close();
  });

  test("what a drop sends: nothing on the own column or for outside text, only the status elsewhere", async () => {
    let tasks = [
      taskRecord(1, { title: "Write the agenda" }),
      taskRecord(2, { title: "Send the minutes", status: "waiting" }),
    ];
    const { page, close, bridge } = await open("", {
      bridge: {
        plan_list_tasks: () => tasks,
        plan_update_task: ({ id, patch }) => {
          if (id === 2) throw "database is locked";
          tasks = tasks.map((t) => (t.id === id ? { ...t, ...patch } : t));
          return tasks.find((t) => t.id === id);
        },
      },
    });
    await goBoard(page);
    const agenda = card(page, "Write the agenda");
    await agenda.waitFor();

    await drag(agenda, column(page, "To do"));
    await dropText(column(page, "Waiting"), "Write the agenda");
    await dropText(column(page, "Waiting"), "");
    await dropText(column(page, "Waiting"), "99");
    assert.deepEqual(bridge.calls("plan_update_task"), []);
    assert.equal(await page.locator(".board-col.drag-over").count(), 0);

    // An id dragged in as text moves its task like a card does.
    await dropText(column(page, "Done"), "1");
    await card(column(page, "Done"), "Write the agenda").waitFor();
    assert.deepEqual(bridge.calls("plan_update_task"), [{ id: 1, patch: { status: "done" } }]);
    // Dropping into Done is a plain update: no "Done" toast with Undo.
    assert.equal(await toast(page).count(), 0);

    // A refused move tells why and leaves the card where it was.
    await drag(card(page, "Send the minutes"), column(page, "In progress"));
    await toast(page).waitFor();
    assert.equal(await toast(page).locator(".qlm-toast-title").innerText(), "Couldn't save the change");
    assert.equal(await toast(page).locator(".qlm-toast-description").innerText(), "database is locked");
    assert.equal(await card(column(page, "Waiting"), "Send the minutes").count(), 1);
    assert.deepEqual(bridge.calls("plan_update_task")[1], { id: 2, patch: { status: "in_progress" } });
    await close();
  });
});

describe("the empty sample plan on the Board", () => {
  test("no counts, no project chips, every column waiting for cards", async () => {
    const { page, close, failures } = await open("?demo=new");
    await goBoard(page);
    await column(page, "To do").waitFor();
    assert.deepEqual(await chipTexts(page, "When"), ["*Everything 0", "Today 0", "This week 0", "Next week 0", "Backlog 0"]);
    assert.equal(await group(page, "Project").count(), 0);
    assert.deepEqual(await board(page), STATUSES.map((s) => [s, "0", []]));
    assert.deepEqual(await page.locator(".board-empty").allInnerTexts(), STATUSES.map(() => "Drag tasks here"));
    await shot(page, "board-empty");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("how the Board looks", () => {
  for (const look of LOOKS) {
    test(`at ${look.width} px, ${look.colorScheme}`, async () => {
      const { page, close } = await open("?demo", look);
      await goBoard(page);
      await column(page, "To do").waitFor();
      await page.mouse.move(0, 0);
      await shot(page, `board-${look.name}`);
      // The columns keep their least width; the board scrolls sideways instead of the page.
      const widths = await page.locator(".board-col").evaluateAll((cols) => cols.map((c) => c.getBoundingClientRect().width));
      assert.ok(widths.every((w) => w >= (look.width <= 1080 ? 240 : 220) - 0.5), `column widths ${widths}`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
      await close();
    });
  }
});
