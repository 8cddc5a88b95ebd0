// Toasts over the open task sheet in Debian's Chromium: the update's offer (which stays until it is
// answered) stands beside the sheet at the window's widths, and under it on a page narrower than the
// sheet, which then gives its lower part up to it; and Tab and Shift+Tab lead out of the toasts back
// to the sheet's field the user was in.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { goTo, pageHarness, settled, shot, taskRecord } from "./harness.mjs";
import { T0, sheet, toast } from "./taskSheet.mjs";

const { open } = pageHarness();
const OFFER = "Quillmark 0.3.0 is available";

/** The desktop window with one task, the update offered from Settings, then the task's sheet opened. */
async function offerThenSheet(options = {}) {
  const task = taskRecord(1, { title: "Call the bank", created_at: T0 });
  const opened = await open("", {
    ...options,
    bridge: {
      plan_list_tasks: () => [task],
      plan_update_task: ({ patch }) => ({ ...task, ...patch }),
      updates_enabled: () => true,
      "updater.check": () => ({ rid: 4, currentVersion: "0.2.1", version: "0.3.0", date: null, body: "Faster lists", rawJson: {} }),
    },
  });
  const { page } = opened;
  await goTo(page, "Settings");
  await page.getByRole("button", { name: "Check for updates" }).click();
  await toast(page).getByText(OFFER).waitFor();
  await goTo(page, "Today");
  await page.getByRole("button", { name: "Call the bank", exact: true }).click();
  await sheet(page).waitFor();
  await settled(page);
  return opened;
}

/** Where the sheet and each toast stand, and the window's height. */
const boxes = (page) =>
  page.evaluate(() => {
    const box = (el) => {
      const { left, right, top, bottom } = el.getBoundingClientRect();
      return { left, right, top, bottom };
    };
    return {
      sheet: box(document.querySelector(".task-sheet")),
      toasts: [...document.querySelectorAll(".qlm-toast")].map(box),
      height: innerHeight,
    };
  });

describe("where the toasts stand over the open sheet", () => {
  const cases = [
    { name: "the window's first size: left of it", width: 1200, height: 820, beside: true },
    { name: "the least window: left of it", width: 860, height: 620, beside: true },
    { name: "a page narrower than the sheet: under it", width: 480, height: 760, beside: false },
  ];
  for (const c of cases) {
    test(`${c.width}×${c.height}, ${c.name}`, async () => {
      const { page, close, failures } = await offerThenSheet({ width: c.width, height: c.height });
      await shot(page, `toasts-${c.width}x${c.height}`);
      const { sheet: shown, toasts, height } = await boxes(page);
      assert.equal(toasts.length, 1);
      const [offer] = toasts;
      if (c.beside) {
        assert.ok(offer.right <= shown.left, `the offer ends at ${offer.right}, the sheet begins at ${shown.left}`);
        assert.equal(shown.bottom, height, "the sheet takes the window's whole height");
      } else {
        assert.ok(offer.top >= shown.bottom, `the offer begins at ${offer.top}, the sheet ends at ${shown.bottom}`);
        // Its last control shows above the offer once scrolled to.
        const remove = sheet(page).getByRole("button", { name: "Delete task" });
        await remove.scrollIntoViewIfNeeded();
        const { bottom } = await remove.evaluate((el) => el.getBoundingClientRect().toJSON());
        assert.ok(bottom <= offer.top, `"Delete task" ends at ${bottom}, the offer begins at ${offer.top}`);
        // Once the offer is dismissed, the sheet has the window's whole height again.
        await toast(page).getByRole("button", { name: "Dismiss" }).click();
        await settled(page);
        assert.equal((await boxes(page)).sheet.bottom, height);
      }
      assert.deepEqual(failures, []);
      await close();
    });
  }
});

describe("Tab and Shift+Tab out of the toasts", () => {
  for (const key of ["Tab", "Shift+Tab"]) {
    test(`${key} from the offer leads back to the sheet's field the user was in, never to the page's body`, async () => {
      const { page, close, failures } = await offerThenSheet();
      const notes = sheet(page).getByRole("textbox", { name: "Notes" });
      await notes.click();
      await toast(page).getByText(OFFER).click();
      const where = () =>
        page.evaluate(() => (document.activeElement?.closest(".qlm-toast-viewport") ? "toasts" : (document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName)));
      assert.equal(await where(), "toasts");
      for (let presses = 0; (await where()) === "toasts"; presses += 1) {
        assert.ok(presses < 6, `${key} leads out of the toasts`);
        await page.keyboard.press(key);
      }
      assert.equal(await notes.evaluate((el) => el === document.activeElement), true, `focus on ${await where()}`);
      assert.deepEqual(failures, []);
      await close();
    });
  }
});
