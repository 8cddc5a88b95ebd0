// Escape from every control of the overlays in Debian's Chromium, on the sample plan: one press
// closes, or one more after an edit or an open list; an edit of Notes is kept. The cases are the
// real window's (pageKeys.mjs); focus after closing is in page-focus.test.mjs, the other keyboard
// cases in page-keys.test.mjs.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { pageHarness, settled } from "./harness.mjs";
import { control, openOverlay, present } from "./overlays.mjs";
import { ESCAPE_CASES, OVERLAYS } from "./pageKeys.mjs";

const { open } = pageHarness();

describe("Escape in the overlays", () => {
  for (const overlay of Object.keys(OVERLAYS)) {
    test(`from each control of the ${overlay}: one press, or one more after an edit or an open list`, async () => {
      const { page, close, failures } = await open("?demo");
      await page.locator(".today-list").waitFor();
      for (const c of ESCAPE_CASES.filter((c) => c.overlay === overlay)) {
        const what = `${c.control}${c.keys ? ` after ${c.keys.join(" ")}` : ""}`;
        await openOverlay(page, overlay);
        const target = await control(page, overlay, c.control);
        assert.ok(await target.evaluate((el) => el !== null), `no control ${c.control}`);
        await target.evaluate((el) => el.focus());
        const shown = await target.evaluate((el) => el.value);
        for (const key of c.keys ?? []) await page.keyboard.press(key);
        for (let press = 1; press < c.presses; press += 1) {
          await page.keyboard.press("Escape");
          await settled(page);
          assert.equal(await present(page, overlay), true, `${what}: press ${press} closed the ${overlay}`);
        }
        if (c.restores) assert.equal(await target.evaluate((el) => el.value), shown, `${what}: the stored value is not back`);
        const typed = await target.evaluate((el) => el.value);
        await page.keyboard.press("Escape");
        await page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay], { timeout: 3000 }).catch(() => {
          throw new Error(`${what}: ${c.presses} presses left the ${overlay} open`);
        });
        if (c.keeps) {
          await openOverlay(page, overlay);
          const kept = await control(page, overlay, c.control);
          await page.waitForFunction(([el, text]) => el.value === text, [kept, typed], { timeout: 3000 }).catch(async () => {
            throw new Error(`${what}: opened again it shows ${JSON.stringify(await kept.evaluate((el) => el.value))}, not the edit`);
          });
          await page.keyboard.press("Escape");
          await page.waitForFunction((sel) => document.querySelector(sel) === null, OVERLAYS[overlay]);
        }
      }
      assert.deepEqual(failures, []);
      await close();
    });
  }
});
