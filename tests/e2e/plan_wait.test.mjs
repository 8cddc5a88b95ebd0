// The window while the plan keeps it waiting: while another process holds the write lock, commands
// that need no plan answer at once and the plan's commands answer in the order they were sent once
// the lock is free; titles typed into the quick add meanwhile each become a task of their own; notes
// whose save fails past the window's wait stay, marked, and are stored once the lock is free; an
// update whose task went meanwhile is held apart from what was typed since; a long listing reaches
// the page whole.
import assert from "node:assert/strict";
import { after, afterEach, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { startDesktop, toastDescription, waitFor } from "./harness.mjs";

const HOLD_MS = 5000;

let desktop;
before(async () => {
  desktop = await startDesktop();
  await desktop.pageReady();
});
afterEach(() => desktop?.user.reset());
after(async () => desktop && (await desktop.stop()));

const insertTask = (title) => `INSERT INTO tasks (title, created_at, updated_at) VALUES ('${title}', 1, 1);`;
const holdWriteLock = (statement) => desktop.holdWriteLock(statement);

test("while another process holds the write lock, the window answers what needs no plan and queues the rest in order", async (t) => {
  const before = Number(desktop.sql("SELECT COALESCE(MAX(id), 0) FROM tasks"));
  const lock = await holdWriteLock(insertTask("Written by another process"));
  const lockedAt = Date.now();
  // Released on a timer of its own: a window that waits on the lock keeps WebDriver waiting too.
  let releasedAt = 0;
  const released = new Promise((resolve) =>
    setTimeout(() => {
      releasedAt = Date.now();
      resolve(lock.release());
    }, HOLD_MS),
  );

  // Sent together, in this order; each answer is stamped by the page as it arrives.
  await desktop.driver.executeScript(`
    const sent = [
      ["plan_create_task", { title: "Made while locked" }],
      ["app.version", {}],
      ["plan_delete_task", { id: "first" }],
      ["updates_enabled", {}],
      ["plan_list_tasks", {}],
    ];
    window.__lockRun = { sentAt: Date.now(), answers: [] };
    for (const [cmd, args] of sent)
      window.__qmTest.invoke(cmd, args).then(
        (value) => window.__lockRun.answers.push({ cmd, ok: true, value, at: Date.now() }),
        (error) => window.__lockRun.answers.push({ cmd, ok: false, error, at: Date.now() }));`);
  await released;
  const run = await waitFor(
    "every answer",
    async () => {
      const r = await desktop.driver.executeScript("return window.__lockRun");
      return r.answers.length === 5 && r;
    },
    15000,
  );
  const answer = (cmd) => run.answers.find((a) => a.cmd === cmd);
  const version = answer("app.version");
  t.diagnostic(`app.version answered ${version.at - run.sentAt} ms after it was sent`);
  t.diagnostic(`the task was created ${answer("plan_create_task").at - releasedAt} ms after the lock was freed`);
  t.diagnostic(`the lock was held ${releasedAt - lockedAt} ms`);

  // What needs no plan answered while the lock was still held.
  for (const cmd of ["app.version", "updates_enabled"]) {
    assert.equal(answer(cmd).ok, true, cmd);
    assert.ok(answer(cmd).at < releasedAt, `${cmd} answered only after the lock was freed`);
  }
  // The plan's commands waited for the lock and answered in the order they were sent.
  const planAnswers = run.answers.filter((a) => a.cmd.startsWith("plan_"));
  assert.deepEqual(
    planAnswers.map((a) => a.cmd),
    ["plan_create_task", "plan_delete_task", "plan_list_tasks"],
  );
  for (const a of planAnswers) assert.ok(a.at >= releasedAt, `${a.cmd} answered while the lock was held`);
  const created = answer("plan_create_task");
  assert.equal(created.ok, true, JSON.stringify(created));
  // Written after the other process's task: the create waited for its commit instead of failing.
  assert.equal(created.value.id, before + 2);
  assert.equal(created.value.title, "Made while locked");
  // A refused argument is answered in its turn too.
  assert.equal(
    answer("plan_delete_task").error,
    'invalid args `id` for command `plan_delete_task`: invalid type: string "first", expected i64',
  );
  const listed = answer("plan_list_tasks");
  assert.equal(listed.ok, true);
  const titles = listed.value.map((task) => task.title);
  assert.ok(titles.includes("Written by another process"), titles.join(", "));
  assert.ok(titles.includes("Made while locked"), titles.join(", "));
});

test("titles typed and entered while the adds wait for the lock become one task each; the field keeps what follows", async () => {
  const { driver, user } = desktop;
  const field = await driver.findElement(By.css('input[aria-label="New task"]'));
  await user.click(field, { real: true });
  const typing = { to: field, what: "the quick add", real: true };
  const before = Number(desktop.sql("SELECT COALESCE(MAX(id), 0) FROM tasks"));
  const lock = await holdWriteLock(insertTask("Written while the window waits"));
  // From the keyboard, as a user types on: the first add waits for the lock from its Enter on.
  await user.typeReal("Draw the plan", typing);
  await user.press("Return", typing);
  await user.typeReal("Call Ada", typing);
  await user.press("Return", typing);
  await user.typeReal("Order", typing);
  await lock.release();

  const since = `SELECT json_group_array(title) FROM (SELECT title FROM tasks WHERE id > ${before} ORDER BY id)`;
  const stored = await waitFor(
    "the other process's task and both adds",
    () => {
      const titles = JSON.parse(desktop.sql(since));
      return titles.length === 3 && titles;
    },
    15000,
  );
  // The page has the adds' answers once it lists what they stored.
  await waitFor("the added tasks on Today", () =>
    driver.executeScript(
      `const shown = [...document.querySelectorAll(".today-list .task-title")].map((t) => t.textContent);
       return arguments[0].every((t) => shown.includes(t));`,
      stored.slice(1),
    ),
  );
  assert.deepEqual(stored, ["Written while the window waits", "Draw the plan", "Call Ada"]);
  // The keys go through the X server to the web process, which may still be taking the last of them
  // on a busy machine; a key that was lost would not come.
  const shown = () => driver.executeScript("return arguments[0].value", field);
  await waitFor('"Order" in the field', async () => (await shown()) === "Order", 5000).catch(() => {});
  assert.equal(await shown(), "Order");
});

test("notes whose save fails past the window's wait are there, marked, on reopening, and stored once the lock is free", async () => {
  const { driver, user } = desktop;
  const id = desktop.sql(
    "INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('Renew the lease', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id",
  );
  const openSheet = async () => {
    const row = await waitFor("the task on Today", async () => (await driver.findElements(By.css('.today-list .task-row[aria-label="Renew the lease"]')))[0], 10000);
    await user.click(row);
    const sheet = await user.opened(".task-sheet", { what: "the sheet" });
    return sheet.findElement(By.css("textarea"));
  };
  const sheetGone = () => user.closed(".task-sheet", "the sheet");

  const notes = await openSheet();
  await user.click(notes, { real: true });
  const typing = { to: notes, what: "the notes", real: true };
  const lock = await holdWriteLock(insertTask("Written while the notes wait"));
  try {
    await user.typeReal("Ask the agent about the deposit", typing);
    // Escape in the notes saves them and closes the sheet; the save waits out the window's 10 s.
    await user.press("Escape", typing);
    await sheetGone();
    assert.equal(await toastDescription(driver, "Couldn't save the change", 20000), "database is locked");
    const reopened = await openSheet();
    assert.equal(await reopened.getAttribute("value"), "Ask the agent about the deposit");
    const field = await driver.executeScript("return arguments[0].closest('.qlm-field').textContent", reopened);
    // Reopened, the user is not in the field: it goes out again as the sheet closes.
    assert.ok(field.includes("Not saved. It saves again when you close the sheet."), field);
    assert.equal(desktop.sql(`SELECT notes FROM tasks WHERE id = ${id}`), "");
  } finally {
    await lock.release();
  }
  // Closed again once the lock is free: the notes go out as the sheet goes.
  await user.press("Escape", { real: true });
  await sheetGone();
  await waitFor("the notes in the database", () => desktop.sql(`SELECT notes FROM tasks WHERE id = ${id}`) === "Ask the agent about the deposit", 15000);
});

test("an update whose task went while it waited is held apart from what was typed since; a click on Try again sends it alone and leaves focus in the field", async () => {
  const { driver, user } = desktop;
  desktop.sql("INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('Ring the bank back', 'today', 1, 1)");
  const id = Number(desktop.sql("SELECT MAX(id) FROM tasks"));
  const find = (css) => waitFor(css, async () => (await driver.findElements(By.css(css)))[0]);
  await user.click(await find('.today-list .task-row[aria-label="Ring the bank back"]'));
  await user.opened(".task-sheet", { what: "the sheet" });
  const field = await find('input[aria-label="Add an update"]');
  await user.click(field, { real: true });
  const typing = { to: field, what: "the update field", real: true };
  // The task goes in another process's transaction, which the update waits for.
  const lock = await holdWriteLock(`DELETE FROM tasks WHERE id = ${id};`);
  await user.typeReal("Lima", typing);
  await user.press("Return", typing);
  await user.typeReal("November", typing);
  await lock.release();
  const shown = () => driver.executeScript("return arguments[0].value", field);
  const held = () => driver.executeScript("return [...document.querySelectorAll('.qlm-held-note')].map((n) => n.textContent)");
  await waitFor("the update held apart", async () => (await held()).length === 1);
  assert.deepEqual(await held(), ["“Lima” wasn't saved."]);
  // The keys go through the X server to the web process, which may still be taking the last of them.
  await waitFor('"November" in the field', async () => (await shown()) === "November", 5000).catch(() => {});
  assert.equal(await shown(), "November");

  // The task comes back; the update is sent again, alone, and the next keys go into the field.
  desktop.sql(`INSERT INTO tasks (id, title, bucket, created_at, updated_at) VALUES (${id}, 'Ring the bank back', 'today', 1, 1)`);
  await user.click(await find(".qlm-held button"), { real: true });
  await user.typeReal(" Oscar", typing);
  await waitFor("the update stored", () => desktop.sql(`SELECT group_concat(body) FROM task_comments WHERE task_id = ${id}`) === "Lima");
  await waitFor('"November Oscar" in the field', async () => (await shown()) === "November Oscar", 5000).catch(() => {});
  assert.equal(await shown(), "November Oscar");
  assert.deepEqual(await held(), []);
  await user.press("Escape", { real: true });
  await user.closed(".task-sheet", "the sheet");
});

test("a listing far longer than one hand-over to the page arrives whole", async () => {
  // Titles and notes with characters of two, three and four bytes, so that the answer is cut into
  // slices at many places, inside such characters too if it were cut blindly.
  desktop.sql(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO tasks (title, notes, created_at, updated_at)
    SELECT 'Tâche ' || i || ' 📎', printf('%.*c', i % 97, 'x') || ' — ñ ' || i, 1, 1 FROM n;`);
  const expected = JSON.parse(
    desktop.sql(
      "SELECT json_group_array(json_array(id, title, notes)) FROM (SELECT id, title, notes FROM tasks ORDER BY id)",
    ),
  );
  const listed = await desktop.invoke("plan_list_tasks");
  assert.equal(listed.ok, true);
  const got = listed.value.map((t) => [t.id, t.title, t.notes]).sort((a, b) => a[0] - b[0]);
  assert.ok(JSON.stringify(listed.value).length > 1 << 20, "the answer is not long enough to be cut");
  assert.deepEqual(got, expected);
});
