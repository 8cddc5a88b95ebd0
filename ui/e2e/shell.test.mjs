// The page's frame in Debian's Chromium against the built page, with a fixed clock,
// locale and time zone, in the page's demo mode and as a plain browser.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { pageHarness, shot, taskRecord, until } from "./harness.mjs";

const { open } = pageHarness();

const nav = (page, name) => page.getByRole("navigation", { name: "Pages" }).getByRole("button", { name, exact: true });

describe("boot", () => {
  test("?demo shows the spinner until the first listing, then the shell on Today", async () => {
    const { page, close, failures } = await open("?demo", { paused: true });
    const spinner = page.getByRole("status", { name: "Opening Quillmark" });
    await spinner.waitFor();
    assert.equal(await page.locator(".ws").count(), 0);
    await shot(page, "boot");
    await page.clock.runFor(60);
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await spinner.count(), 0);
    assert.equal(await nav(page, /^Today/).getAttribute("aria-current"), "page");
    // Five open sample tasks are on Today.
    assert.equal(await page.locator(".ws-nav .ws-count").innerText(), "5");
    const labels = await page.locator(".ws-nav button .ws-label:not(.ws-count)").allInnerTexts();
    assert.deepEqual(labels, ["Today", "Board", "Routines", "Reports", "Notes", "Settings"]);
    await shot(page, "demo-today");
    assert.deepEqual(failures, []);
    await close();
  });

  test("?demo=new starts empty: no Today pill and the quiet status line", async () => {
    const { page, close } = await open("?demo=new");
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").count(), 0);
    const status = page.locator(".ws-user");
    assert.equal(await status.getAttribute("role"), "status");
    assert.match(await status.innerText(), /On this computer\s+Your plan stays private/);
    await close();
  });

  test("a plain browser still reaches the shell after the listing is refused", async () => {
    const { page, close, failures } = await open("");
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").count(), 0);
    assert.match(await page.locator(".ws-user").innerText(), /On this computer/);
    // Background reads that fail show nothing.
    assert.equal(await page.locator(".qlm-toast").count(), 0);
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("inside the desktop shell", () => {
  test("every call goes through the bridge, also with demo in the address, and plan-updated lists again", async () => {
    let tasks = [taskRecord(1, { title: "From the desktop" })];
    const { page, close, bridge } = await open("?demo", { bridge: { plan_list_tasks: () => tasks } });
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-count").innerText(), "1");
    // To the plan's changes, to the user closing the window, and to the desktop session's end.
    await until("the page to listen", () => bridge.listeners.length === 3);
    assert.deepEqual(bridge.listeners.map((l) => l.event).sort(), ["close-requested", "plan-updated", "session-ending"]);
    tasks = [...tasks, taskRecord(2, { title: "Added elsewhere" })];
    await bridge.emit("plan-updated");
    await page.waitForFunction(() => document.querySelector(".ws-count")?.textContent === "2");
    assert.equal(bridge.calls("plan_list_tasks").length, 2);
    const { handler } = bridge.listeners.find((l) => l.event === "plan-updated");
    assert.deepEqual(
      bridge.calls("event.listen").filter((call) => call.event === "plan-updated"),
      [{ event: "plan-updated", target: { kind: "Any" }, handler }],
    );
    assert.deepEqual(bridge.calls("quillmark_status"), [{}]);
    await close();
  });
});

describe("sidebar and top bar", () => {
  test("the status line follows the running timer every second", async () => {
    const { page, close } = await open("?demo", { paused: true });
    await page.clock.runFor(60);
    const status = page.locator(".ws-user");
    await status.getByText("Review drainage estimate for Hillside").waitFor();
    // 2280 s tracked and 840 s running at load.
    assert.match(await status.innerText(), /52:00 so far/);
    // Its clock turns on each whole second, wherever it started.
    await page.clock.runFor(939);
    assert.match(await status.innerText(), /52:00 so far/);
    await page.clock.runFor(1);
    assert.match(await status.innerText(), /52:01 so far/);
    await page.clock.runFor(1000);
    assert.match(await status.innerText(), /52:02 so far/);
    await close();
  });

  test("pages change by plain state; the title and the current button follow", async () => {
    const { page, close } = await open("?demo");
    for (const name of ["Board", "Routines", "Reports", "Notes", "Settings"]) {
      await nav(page, name).click();
      await page.getByRole("heading", { level: 1, name }).waitFor();
      assert.equal(await nav(page, name).getAttribute("aria-current"), "page");
      // The content follows: Today's view gives way to the page's own.
      assert.equal(await page.locator(".ws-content .today").count(), 0);
      assert.equal(await page.locator("[aria-current=page]").count(), 1);
    }
    await page.locator(".ws-side-top .brand").click();
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.locator(".ws-content .today").count(), 1);
    // A reload starts again on Today.
    await nav(page, "Board").click();
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    await close();
  });

  test("collapsing narrows the sidebar to its icons with tooltips", async () => {
    const { page, close } = await open("?demo");
    const side = page.locator(".ws-side");
    await side.waitFor();
    assert.equal(Math.round((await side.boundingBox()).width), 248);
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    await page.waitForFunction(() => Math.round(document.querySelector(".ws-side").getBoundingClientRect().width) === 76);
    assert.equal(await nav(page, "Board").getAttribute("title"), "Board");
    assert.equal(await page.locator(".ws-nav .ws-label").first().isVisible(), false);
    assert.equal(await page.locator(".logo-word").isVisible(), false);
    await shot(page, "collapsed");
    await page.getByRole("button", { name: "Expand sidebar" }).click();
    await page.waitForFunction(() => Math.round(document.querySelector(".ws-side").getBoundingClientRect().width) === 248);
    assert.equal(await nav(page, "Board").getAttribute("title"), null);
    await close();
  });

  test("the mode button shows the scheme in effect and stores the opposite mode", async () => {
    const { page, close } = await open("?demo", { colorScheme: "dark" });
    const light = page.getByRole("button", { name: "Light mode" });
    await light.waitFor();
    await light.click();
    await page.getByRole("button", { name: "Dark mode" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("qlm-mode")), "light");
    await page.getByRole("button", { name: "Dark mode" }).click();
    await page.getByRole("button", { name: "Light mode" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("qlm-mode")), "dark");
    await shot(page, "dark");
    await close();
  });

  test("Ask AI opens the assistant sheet titled Quillmark AI", async () => {
    const { page, close } = await open("?demo");
    await page.getByRole("button", { name: "Ask AI" }).click();
    const sheet = page.locator(".qlm-sheet.ask-sheet");
    await sheet.waitFor();
    assert.equal(await sheet.getByRole("heading", { name: "Quillmark AI" }).count(), 1);
    await close();
  });
});

describe("narrow windows", () => {
  test("at 860 px the sidebar is a drawer opened by the menu and closed by a page or the backdrop", async () => {
    const { page, close } = await open("?demo", { width: 860 });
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
    await shot(page, "drawer");
    await nav(page, "Notes").click();
    await page.getByRole("heading", { level: 1, name: "Notes" }).waitFor();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);

    await menu.click();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().left >= 0);
    await page.mouse.click(800, 400);
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);
    assert.equal(await page.locator(".ws-scrim").isVisible(), false);
    await close();
  });

  test("scrolled to the end of Today, the drawer closed by Escape gives focus back to the menu button and the page stays where it was", async () => {
    const { page, close, failures } = await open("?demo", { width: 860, height: 620 });
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    await page.locator(".today-list .task-row").first().waitFor();
    const end = await page.evaluate(() => {
      const root = document.scrollingElement;
      root.scrollTop = root.scrollHeight;
      return root.scrollTop;
    });
    assert.ok(end > 0, "Today does not scroll");
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.waitForFunction(() => document.querySelector(".ws-side").contains(document.activeElement));
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Open menu");
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), end);
    assert.deepEqual(failures, []);
    await close();
  });

  test("the drawer shows its labels even when the sidebar was collapsed", async () => {
    const { page, close } = await open("?demo");
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    await page.setViewportSize({ width: 860, height: 820 });
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().left >= 0);
    assert.equal(await page.locator(".ws-nav .ws-label").first().isVisible(), true);
    assert.equal(await page.locator(".ws-nav .ws-count").innerText(), "5");
    await close();
  });

  test("at 861 px the two-column layout stays", async () => {
    const { page, close } = await open("?demo", { width: 861 });
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Open menu" }).isVisible(), false);
    assert.equal(Math.round((await page.locator(".ws-side").boundingBox()).x), 0);
    await close();
  });
});
