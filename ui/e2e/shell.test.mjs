// The page's frame in Debian's Chromium against the built page, with a fixed clock,
// locale and time zone, in the page's demo mode and as a plain browser.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../scripts/chromium.mjs";
import { ensureFreshBuild } from "../scripts/fresh-build.mjs";
import { serve } from "./serve.mjs";

const root = fileURLToPath(new URL("..", import.meta.url));
const shots = fileURLToPath(new URL("../test-results/", import.meta.url));
// Wednesday 4 March 2026, 10:00 in New York.
const START = new Date("2026-03-04T15:00:00Z");

let browser;
let server;

before(async () => {
  ensureFreshBuild(root);
  mkdirSync(shots, { recursive: true });
  server = await serve(`${root}dist`);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(search, { width = 1200, height = 820, colorScheme = "light", paused = false } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    locale: "en-US",
    timezoneId: "America/New_York",
    colorScheme,
  });
  const page = await context.newPage();
  const failures = [];
  page.on("pageerror", (error) => failures.push(error.message));
  if (paused) {
    // Installed a little earlier, since pausing may only move the clock forward.
    await page.clock.install({ time: START.getTime() - 5000 });
    await page.clock.pauseAt(START);
  } else {
    await page.clock.install({ time: START });
  }
  await page.goto(`${server.url}/${search}`);
  return { page, context, failures };
}

const nav = (page, name) => page.getByRole("navigation", { name: "Pages" }).getByRole("button", { name, exact: true });

describe("boot", () => {
  test("?demo shows the spinner until the first listing, then the shell on Today", async () => {
    const { page, context, failures } = await open("?demo", { paused: true });
    const spinner = page.getByRole("status", { name: "Opening Quillmark" });
    await spinner.waitFor();
    assert.equal(await page.locator(".ws").count(), 0);
    await page.screenshot({ path: `${shots}boot.png` });
    await page.clock.runFor(60);
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await spinner.count(), 0);
    assert.equal(await nav(page, /^Today/).getAttribute("aria-current"), "page");
    // Five open sample tasks are on Today.
    assert.equal(await page.locator(".ws-nav .ws-count").innerText(), "5");
    const labels = await page.locator(".ws-nav button .ws-label:not(.ws-count)").allInnerTexts();
    assert.deepEqual(labels, ["Today", "Board", "Routines", "Reports", "Notes", "Settings"]);
    await page.screenshot({ path: `${shots}demo-today.png` });
    assert.deepEqual(failures, []);
    await context.close();
  });

  test("?demo=new starts empty: no Today pill and the quiet status line", async () => {
    const { page, context } = await open("?demo=new");
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").count(), 0);
    const status = page.locator(".ws-user");
    assert.equal(await status.getAttribute("role"), "status");
    assert.match(await status.innerText(), /On this computer\s+Your plan stays private/);
    await context.close();
  });

  test("a plain browser still reaches the shell after the listing is refused", async () => {
    const { page, context, failures } = await open("");
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").count(), 0);
    assert.match(await page.locator(".ws-user").innerText(), /On this computer/);
    // Background reads that fail show nothing.
    assert.equal(await page.locator(".qlm-toast").count(), 0);
    assert.deepEqual(failures, []);
    await context.close();
  });
});

describe("inside the desktop shell", () => {
  // A stand-in for the shell's primitive, put in place before the page's scripts run.
  function fakeHost() {
    const task = (id, title) => ({
      id, title, notes: "", status: "todo", priority: "normal", bucket: "today", project: "",
      estimate_minutes: null, tracked_seconds: 0, timer_started_at: null, due_at: null, sort_order: id,
      created_at: 0, updated_at: 0, completed_at: null, remind_at: null, routine_id: null, files: [], comments: [],
    });
    const host = { posted: [], tasks: [task(1, "From the desktop")], handlers: [] };
    window.__fakeHost = host;
    const answers = {
      plan_list_tasks: () => host.tasks,
      "event.listen": (args) => (host.handlers.push(args.handler), host.handlers.length),
      quillmark_status: () => ({ path: null, imported_at: null }),
      updates_enabled: () => false,
    };
    window.__QUILLMARK_HOST__ = Object.freeze({
      post(text) {
        const message = JSON.parse(text);
        host.posted.push(message.cmd);
        const answer = answers[message.cmd];
        const reply = answer
          ? { kind: "result", id: message.id, ok: true, value: answer(message.args) }
          : { kind: "result", id: message.id, ok: false, error: `Command ${message.cmd} not found` };
        setTimeout(() => window.__quillmarkReceive(JSON.stringify(reply)), 5);
      },
    });
    host.emit = () => {
      for (const callback of host.handlers) {
        const payload = { event: "plan-updated", id: 1, payload: null };
        window.__quillmarkReceive(JSON.stringify({ kind: "callback", callback, payload }));
      }
    };
  }

  test("every call goes through the bridge, also with demo in the address, and plan-updated lists again", async () => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 820 }, locale: "en-US" });
    await context.addInitScript(fakeHost);
    const page = await context.newPage();
    await page.goto(`${server.url}/?demo`);
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").innerText(), "1");
    await page.waitForFunction(() => window.__fakeHost.handlers.length > 0);
    await page.evaluate(() => {
      const host = window.__fakeHost;
      host.tasks = [...host.tasks, { ...host.tasks[0], id: 2, title: "Added elsewhere" }];
      host.emit();
    });
    await page.waitForFunction(() => document.querySelector(".ws-count")?.textContent === "2");
    const posted = await page.evaluate(() => window.__fakeHost.posted);
    assert.deepEqual(posted.filter((c) => c === "plan_list_tasks").length, 2);
    assert.ok(posted.includes("event.listen"));
    assert.ok(posted.includes("quillmark_status"));
    await context.close();
  });
});

describe("sidebar and top bar", () => {
  test("the status line follows the running timer every second", async () => {
    const { page, context } = await open("?demo", { paused: true });
    await page.clock.runFor(60);
    const status = page.locator(".ws-user");
    await status.getByText("Review drainage estimate for Hillside").waitFor();
    // 2280 s tracked and 840 s running at load.
    assert.match(await status.innerText(), /52:00 so far/);
    await page.clock.runFor(2000);
    assert.match(await status.innerText(), /52:02 so far/);
    await context.close();
  });

  test("pages change by plain state; the title and the current button follow", async () => {
    const { page, context } = await open("?demo");
    for (const name of ["Board", "Routines", "Reports", "Notes", "Settings"]) {
      await nav(page, name).click();
      await page.getByRole("heading", { level: 1, name }).waitFor();
      assert.equal(await nav(page, name).getAttribute("aria-current"), "page");
      assert.equal(await page.locator(".ws-content .panel h3").innerText(), name);
      assert.equal(await page.locator("[aria-current=page]").count(), 1);
    }
    await page.locator(".ws-side-top .brand").click();
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    // A reload starts again on Today.
    await nav(page, "Board").click();
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    await context.close();
  });

  test("collapsing narrows the sidebar to its icons with tooltips", async () => {
    const { page, context } = await open("?demo");
    const side = page.locator(".ws-side");
    await side.waitFor();
    assert.equal(Math.round((await side.boundingBox()).width), 248);
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    await page.waitForFunction(() => Math.round(document.querySelector(".ws-side").getBoundingClientRect().width) === 76);
    assert.equal(await nav(page, "Board").getAttribute("title"), "Board");
    assert.equal(await page.locator(".ws-nav .ws-label").first().isVisible(), false);
    assert.equal(await page.locator(".logo-word").isVisible(), false);
    await page.screenshot({ path: `${shots}collapsed.png` });
    await page.getByRole("button", { name: "Expand sidebar" }).click();
    await page.waitForFunction(() => Math.round(document.querySelector(".ws-side").getBoundingClientRect().width) === 248);
    assert.equal(await nav(page, "Board").getAttribute("title"), null);
    await context.close();
  });

  test("the mode button shows the scheme in effect and stores the opposite mode", async () => {
    const { page, context } = await open("?demo", { colorScheme: "dark" });
    const light = page.getByRole("button", { name: "Light mode" });
    await light.waitFor();
    await light.click();
    await page.getByRole("button", { name: "Dark mode" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("qlm-mode")), "light");
    await page.getByRole("button", { name: "Dark mode" }).click();
    await page.getByRole("button", { name: "Light mode" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("qlm-mode")), "dark");
    await page.screenshot({ path: `${shots}dark.png` });
    await context.close();
  });

  test("Ask AI opens the assistant sheet titled Quillmark AI", async () => {
    const { page, context } = await open("?demo");
    await page.getByRole("button", { name: "Ask AI" }).click();
    const sheet = page.locator(".qlm-sheet.ask-sheet");
    await sheet.waitFor();
    assert.equal(await sheet.getByRole("heading", { name: "Quillmark AI" }).count(), 1);
    await context.close();
  });
});

describe("narrow windows", () => {
  test("at 860 px the sidebar is a drawer opened by the menu and closed by a page or the backdrop", async () => {
    const { page, context } = await open("?demo", { width: 860 });
    const side = page.locator(".ws-side");
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Collapse sidebar" }).isVisible(), false);
    const menu = page.getByRole("button", { name: "Open menu" });
    assert.equal(await menu.isVisible(), true);
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);

    await menu.click();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().left >= 0);
    assert.equal(Math.round((await side.boundingBox()).width), 260);
    assert.equal(await page.locator(".ws-scrim").isVisible(), true);
    await page.screenshot({ path: `${shots}drawer.png` });
    await nav(page, "Notes").click();
    await page.getByRole("heading", { level: 1, name: "Notes" }).waitFor();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);

    await menu.click();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().left >= 0);
    await page.mouse.click(800, 400);
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);
    assert.equal(await page.locator(".ws-scrim").isVisible(), false);
    await context.close();
  });

  test("the drawer shows its labels even when the sidebar was collapsed", async () => {
    const { page, context } = await open("?demo");
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    await page.setViewportSize({ width: 860, height: 820 });
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().left >= 0);
    assert.equal(await page.locator(".ws-nav .ws-label").first().isVisible(), true);
    assert.equal(await page.locator(".ws-nav .ws-count").innerText(), "5");
    await context.close();
  });

  test("at 861 px the two-column layout stays", async () => {
    const { page, context } = await open("?demo", { width: 861 });
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Open menu" }).isVisible(), false);
    assert.equal(Math.round((await page.locator(".ws-side").boundingBox()).x), 0);
    await context.close();
  });
});
