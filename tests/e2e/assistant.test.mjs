// The assistant in the real window: the page asks a relay on loopback through the native command,
// the user leaves one proposal out, and the ticked changes land in the database file.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { listenOnLoopback, startDesktop, waitFor } from "./harness.mjs";

let desktop;
let relay;
const received = [];
const sql = (statement) => desktop.sql(statement);

// Proposes changes to the task it finds in the request, as the relay would.
function answerFor(request) {
  const plants = request.tasks.find((t) => t.title === "Water the office plants");
  return {
    reply: "Four changes for your week.",
    actions: [
      { type: "update_task", task_id: plants?.id ?? null, bucket: "backlog", priority: "high", reason: "It can wait" },
      { type: "add_note", notes: "Ask about the plant budget" },
      { type: "create_task", title: "Order new filters", bucket: "this_week", project: "Office", due_date: "2030-01-15" },
      { type: "add_routine", title: "Stand-up", days: [0, 1, 2, 3, 4, 5, 6], remind_time: "9:30", estimate_minutes: 15 },
    ],
  };
}

before(async () => {
  relay = http.createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      received.push({ method: req.method, url: req.url, type: req.headers["content-type"], body });
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(answerFor(JSON.parse(body))));
    });
  });
  await listenOnLoopback(relay);
  desktop = await startDesktop({ env: { BRINVEL_API_BASE_URL: `http://127.0.0.1:${relay.address().port}` } });
  await desktop.pageReady();
});
after(async () => {
  if (desktop) await desktop.stop();
  relay?.close();
});

test("ask, leave one proposal out, make the others: they are in the database", async () => {
  const { driver, user } = desktop;
  sql(
    "INSERT INTO tasks (title, bucket, project, created_at, updated_at) " +
      "VALUES ('Water the office plants', 'today', 'Office', strftime('%s','now'), strftime('%s','now'))",
  );
  await waitFor("the task on Today", async () =>
    (await driver.findElements(By.css('.today-list .task-row[aria-label="Water the office plants"]'))).length === 1,
  );

  await user.click(await driver.findElement(By.xpath("//button[normalize-space()='Ask AI']")));
  const sheet = await user.opened(".ask-sheet", { what: "the assistant" });
  await user.type(await sheet.findElement(By.css("textarea")), "The plants can wait; I need filters by the 15th and a daily stand-up");
  await user.click(".ask-sheet button[type=submit]");
  const proposals = await waitFor("the proposals", async () => {
    const items = await driver.findElements(By.css(".assistant-actions > li"));
    return items.length === 4 && items;
  });

  assert.equal(received.length, 1);
  const [{ method, url, type, body }] = received;
  assert.deepEqual([method, url, type], ["POST", "/ai/plan/assistant", "application/json"]);
  const request = JSON.parse(body);
  assert.deepEqual(Object.keys(request), ["message", "now", "projects", "tasks"]);
  assert.equal(request.message, "The plants can wait; I need filters by the 15th and a daily stand-up");
  assert.match(request.now, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2} \((Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day\)$/);
  assert.deepEqual(request.projects, ["Office"]);
  assert.deepEqual(
    request.tasks.map(({ title, bucket, project, due_date }) => ({ title, bucket, project, due_date })),
    [{ title: "Water the office plants", bucket: "today", project: "Office", due_date: null }],
  );

  await user.click(await proposals[1].findElement(By.css("[role=checkbox]")));
  const make = await driver.findElement(By.css(".assistant-answer .row .qlm-button"));
  await waitFor("the make button's new label", async () => (await make.getText()) === "Make 3 changes");
  await user.click(make);
  await waitFor("the count toast", async () =>
    (await driver.findElements(By.xpath("//*[contains(@class,'qlm-toast-title') and text()='3 changes made']"))).length === 1,
  );

  assert.equal(sql("SELECT bucket || ' ' || priority FROM tasks WHERE title = 'Water the office plants'"), "backlog high");
  // Due 17:00 local on the day; the window runs in UTC.
  assert.equal(
    sql("SELECT bucket || ' ' || project || ' ' || due_at FROM tasks WHERE title = 'Order new filters'"),
    `this_week Office ${Date.UTC(2030, 0, 15, 17) / 1000}`,
  );
  assert.equal(
    sql("SELECT days || ' ' || remind_minute || ' ' || estimate_minutes || ' ' || active FROM routines WHERE title = 'Stand-up'"),
    "0,1,2,3,4,5,6 570 15 1",
  );
  // An everyday routine puts its task on Today at once.
  assert.equal(sql("SELECT count(*) FROM tasks t JOIN routines r ON t.routine_id = r.id WHERE r.title = 'Stand-up'"), "1");
  assert.equal(sql("SELECT count(*) FROM quick_notes"), "0");
});
