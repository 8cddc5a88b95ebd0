// The page by keyboard in Debian's Chromium, on the sample plan: views open at their top, Enter
// that keeps focus, nothing behind an overlay in reach, and where focus goes when what held it is
// gone. The cases are the real window's (pageKeys.mjs); Escape in the overlays is in
// page-escape.test.mjs, focus after an overlay closes in page-focus.test.mjs.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { goTo, pageHarness } from "./harness.mjs";
import { control, inside, openOverlay, scrolled } from "./overlays.mjs";
import {
  DATE_FIELDS,
  ENTER_FIELDS,
  OVERLAYS,
  SPACE_MODIFIERS,
  TABS_AFTER_ENTER,
  VIEW_ROUND,
  reachableOutside,
} from "./pageKeys.mjs";

const { open } = pageHarness();

describe("views open at their top", () => {
  for (const width of [1200, 860]) {
    test(`each view chosen from the ${width === 1200 ? "sidebar" : "drawer"} after the one before was scrolled down`, async () => {
      const { page, close, failures } = await open("?demo", { width, height: 360 });
      await page.locator(".today-list").waitFor();
      let from = "Today";
      for (const view of VIEW_ROUND) {
        // A view lists what it reads a moment after its heading shows: scrolled before that, a view
        // still too short to scroll would fail the check below for no fault of the page.
        await page.waitForFunction(() => document.scrollingElement.scrollHeight > innerHeight, undefined, { timeout: 3000 }).catch(() => {});
        await page.evaluate(() => document.scrollingElement.scrollTo(0, 600));
        const before = await scrolled(page);
        assert.ok(before > 0, `${from} did not scroll`);
        await goTo(page, view);
        await page.getByRole("heading", { level: 1, name: view }).waitFor();
        assert.equal(await scrolled(page), 0, `${view} opened at ${before} px after ${from}`);
        from = view;
      }
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

describe("focus in and around the overlays", () => {
  test("Enter in Title and Project saves and keeps focus in the field; the Tabs after it stay in the sheet", async () => {
    const { page, close } = await open("?demo");
    for (const name of ENTER_FIELDS) {
      await openOverlay(page, "sheet");
      const field = await control(page, "sheet", name);
      await field.evaluate((el) => el.focus());
      await page.keyboard.press("End");
      await page.keyboard.type(" 2");
      await page.keyboard.press("Enter");
      assert.equal(await field.evaluate((el) => el === document.activeElement), true, `Enter in ${name} took focus away`);
      for (let tab = 1; tab <= TABS_AFTER_ENTER; tab += 1) {
        await page.keyboard.press("Tab");
        assert.equal(await inside(page, "sheet"), true, `Tab ${tab} after Enter in ${name} left the sheet`);
      }
      await page.keyboard.press("Escape");
      await page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS.sheet);
    }
    // What Enter saved is what the row shows now.
    const row = page.locator(".today-list .task-row").first();
    assert.deepEqual(await row.locator(".task-title, .task-project").evaluateAll((els) => els.map((el) => el.textContent.endsWith(" 2"))), [true, true]);
    await close();
  });

  test("with an overlay open, nothing outside it takes focus or reaches assistive technology", async () => {
    const { page, close } = await open("?demo");
    for (const overlay of Object.keys(OVERLAYS)) {
      await openOverlay(page, overlay);
      assert.deepEqual(await page.evaluate(reachableOutside, OVERLAYS[overlay]), { focusable: [], exposed: [] }, overlay);
      // What assistive technology is given of the whole page: the overlay alone.
      const tree = await page.locator("body").ariaSnapshot();
      assert.doesNotMatch(tree, /Collapse sidebar|navigation "Pages"|Ask AI|On this computer/, overlay);
      // Focus that fell to the page's body comes back into the overlay at the next Tab.
      await page.evaluate(() => document.activeElement.blur());
      for (let tab = 1; tab <= TABS_AFTER_ENTER; tab += 1) {
        await page.keyboard.press("Tab");
        assert.equal(await inside(page, overlay), true, `Tab ${tab} from the body left the ${overlay}`);
      }
      await page.keyboard.press("Escape");
      await page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay]);
      // Once it has closed, the page is in reach again: the checks above could have failed.
      assert.notDeepEqual(await page.evaluate(reachableOutside, OVERLAYS[overlay]), { focusable: [], exposed: [] });
    }
    await close();
  });

  test("after Delete task focus goes to the row now in its place; after a note made a task, to the next note", async () => {
    const { page, close } = await open("?demo");
    const rows = page.locator(".today-list .task-row");
    await rows.first().waitFor();
    const titles = await rows.evaluateAll((els) => els.map((el) => el.getAttribute("aria-label")));
    await rows.nth(1).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelector(".task-sheet")?.hasAttribute("data-open"));
    await page.getByRole("button", { name: "Delete task" }).focus();
    await page.keyboard.press("Enter");
    // Before the toast that tells of the deletion has left: it once held focus back until then.
    await page.waitForFunction((title) => document.activeElement?.getAttribute("aria-label") === title, titles[2], { timeout: 2500 });

    await goTo(page, "Notes");
    const make = page.getByRole("button", { name: "Make it a task for today" });
    await make.nth(1).waitFor();
    const notes = await page.locator(".notes li p").allInnerTexts();
    await make.first().focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      (next) => document.activeElement?.getAttribute("aria-label") === "Make it a task for today" && document.activeElement.closest("li").querySelector("p").textContent === next,
      notes[1],
      { timeout: 2500 },
    );
    await close();
  });
});

describe("Space in the date and time fields", () => {
  test("opens no picker and leaves the sheet and the dialog where they stood", async () => {
    const { page, close, failures } = await open("?demo");
    await page.locator(".today-list").waitFor();
    for (const { overlay, control: name } of DATE_FIELDS) {
      await openOverlay(page, overlay);
      const field = await control(page, overlay, name);
      await field.evaluate((el) => el.focus());
      const state = () =>
        field.evaluate((el, sel) => ({ scrolled: document.querySelector(sel).scrollTop, value: el.value, open: el.matches(":open") }), OVERLAYS[overlay]);
      const before = await state();
      for (const key of ["Space", ...SPACE_MODIFIERS.map((modifier) => `${modifier}+Space`)]) {
        await page.keyboard.press(key);
        assert.deepEqual(await state(), { ...before, open: false }, `${key} in ${name}`);
      }
      await page.keyboard.press("Escape");
      await page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay]);
    }
    assert.deepEqual(failures, []);
    await close();
  });
});
