// The overlays in Chromium, for the keyboard suites: how a user opens each one, and what the
// checks read of it.
import { goTo, holdsFocus, settled } from "./harness.mjs";
import { OVERLAYS, findControl } from "./pageKeys.mjs";

export const scrolled = (page) => page.evaluate(() => document.scrollingElement.scrollTop);
export const present = (page, overlay) => page.evaluate((sel) => document.querySelector(sel) !== null, OVERLAYS[overlay]);
export const inside = (page, overlay) => holdsFocus(page, OVERLAYS[overlay]);
export const control = (page, overlay, name) => page.evaluateHandle(findControl, [OVERLAYS[overlay], name]);

/** Opens an overlay the way a user does, and waits until it stands still. */
export async function openOverlay(page, overlay) {
  if (overlay === "sheet") {
    await goTo(page, "Today");
    await page.locator(".today-list .task-row").first().click();
  } else if (overlay === "routine") {
    await goTo(page, "Routines");
    await page.getByRole("button", { name: "New routine" }).click();
  } else {
    await page.getByRole("button", { name: "Ask AI" }).click();
  }
  await page.waitForFunction((sel) => document.querySelector(sel)?.hasAttribute("data-open"), OVERLAYS[overlay]);
  await settled(page);
}
