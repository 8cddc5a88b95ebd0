// The harness hands each case the file's browser context again: what one case leaves in it, closed
// or not (a case that failed half-way never closes), must not reach the next.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, pageHarness, until } from "./harness.mjs";

const { open } = pageHarness();

/** What a case could find of the one before it. */
const traces = (page) =>
  page.evaluate(() => ({
    local: localStorage.getItem("left-behind"),
    session: sessionStorage.getItem("left-behind"),
    cookie: document.cookie,
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
    width: innerWidth,
    now: Date.now(),
    bridge: "__QUILLMARK_HOST__" in window || "__recordingBridgePost" in window,
  }));

describe("cases one after another in the file's browser", () => {
  test("a case finds nothing of the one before, which failed before it closed", async () => {
    const before = await open("", { width: 860, colorScheme: "dark", paused: true, at: new Date("2026-01-01T08:00:00Z"), bridge: {} });
    await before.page.evaluate(() => {
      localStorage.setItem("left-behind", "1");
      sessionStorage.setItem("left-behind", "1");
      document.cookie = "left-behind=1";
    });
    assert.deepEqual(await traces(before.page), {
      local: "1",
      session: "1",
      cookie: "left-behind=1",
      dark: true,
      width: 860,
      now: new Date("2026-01-01T08:00:00Z").getTime(),
      bridge: true,
    });

    const { page, failures, close } = await open("?demo");
    await page.locator(".ws").waitFor();
    assert.deepEqual(await traces(page), { local: null, session: null, cookie: "", dark: false, width: 1200, now: WEDNESDAY_10.getTime(), bridge: false });
    // The clock runs again: a timer fires.
    assert.equal(await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve("fired"), 10))), "fired");
    // A failure of the page is this case's alone.
    await page.evaluate(() =>
      queueMicrotask(() => {
        throw new Error("a failure of this case");
      }),
    );
    await until("the page's failure", () => failures.length > 0);
    assert.deepEqual(failures, ["a failure of this case"]);
    assert.deepEqual(before.failures, []);
    await close();
  });

  test("a bridge put in again after a case that had one answers the new page", async () => {
    for (const title of ["First", "Second"]) {
      const { page, bridge, close } = await open("", { bridge: { plan_list_tasks: () => [] } });
      await page.locator(".ws").waitFor();
      await bridge.answered();
      assert.ok(bridge.calls("plan_list_tasks").length > 0, `${title}: the page asked the bridge for the plan`);
      await close();
    }
  });
});
