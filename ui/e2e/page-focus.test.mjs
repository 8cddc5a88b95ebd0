// Where focus lands after an overlay closes, in Debian's Chromium on the sample plan: on the control
// that opened it, or on the row or control now in its place. The cases are the real window's
// (pageKeys.mjs), driven here by Playwright's pointer and keys.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { goTo, pageHarness, settled } from "./harness.mjs";
import { FOCUS_CASES, OVERLAYS, findControl, focusedName } from "./pageKeys.mjs";

const { open } = pageHarness();

/** The focus table's driver in Chromium: Playwright's pointer and keys. */
function chromiumUser(page) {
  const found = async (scope, name) => {
    const el = (await page.evaluateHandle(findControl, [scope, name])).asElement();
    assert.ok(el, `no control ${name} in ${scope}`);
    return el;
  };
  return {
    goTo: (view) => goTo(page, view),
    click: async (scope, name) => (await found(scope, name)).click(),
    focus: async (scope, name) => (await found(scope, name)).focus(),
    clickOption: (label) => page.locator(".qlm-select-popup [role=option]", { hasText: label }).click(),
    focusNth: (selector, i) => page.locator(selector).nth(i).focus(),
    clickNth: (selector, i) => page.locator(selector).nth(i).click(),
    press: async (...keys) => {
      for (const key of keys) await page.keyboard.press(key);
    },
    opened: async (overlay) => {
      await page.waitForFunction((sel) => document.querySelector(sel)?.hasAttribute("data-open"), OVERLAYS[overlay]);
      await settled(page);
    },
    closed: (overlay) => page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay]),
    inPage: (fn, arg) => page.evaluate(fn, arg),
    until: (what, fn, arg) =>
      page.waitForFunction(fn, arg, { timeout: 5000 }).then(
        (held) => held.jsonValue(),
        () => {
          throw new Error(`timed out waiting for ${what}`);
        },
      ),
    labels: (selector) => page.locator(selector).evaluateAll((els) => els.map((el) => el.getAttribute("aria-label"))),
    focused: () => page.evaluate(focusedName),
  };
}

describe("focus after an overlay closes", () => {
  for (const c of FOCUS_CASES) {
    test(c.name, async () => {
      const { page, close, failures } = await open("?demo");
      await page.locator(".today-list").waitFor();
      const expected = await c.run(chromiumUser(page));
      await page.waitForFunction(`(${focusedName})() === ${JSON.stringify(expected)}`, undefined, { timeout: 2500 }).catch(() => {});
      assert.equal(await page.evaluate(focusedName), expected);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});
