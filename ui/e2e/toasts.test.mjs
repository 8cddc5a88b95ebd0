// Toasts over an open overlay in Debian's Chromium: the update's offer (which stays until it is
// answered) stands beside the task sheet at the window's widths, and under it on a page narrower
// than the sheet, which then gives its lower part up to it; a failure told over the routine dialog
// likewise; and Tab and Shift+Tab lead out of the toasts back to the sheet's field the user was in.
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

// The routine dialog stays open with what a failed save holds: the toast telling why stands beside
// it on a wide window, and under it on the least, where the dialog leaves no side free.
describe("where a toast stands over the open routine dialog", () => {
  const cases = [
    { width: 1200, height: 820, beside: true },
    { width: 860, height: 620, beside: false },
  ];
  for (const c of cases) {
    test(`${c.width}×${c.height}: ${c.beside ? "right of it" : "under it"}, covering none of its controls`, async () => {
      const { page, close, failures } = await open("", {
        width: c.width,
        height: c.height,
        bridge: {
          plan_list_routines: () => [],
          plan_save_routine: () => {
            throw "database is locked";
          },
        },
      });
      await goTo(page, "Routines");
      await page.getByRole("button", { name: "New routine" }).first().click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("textbox", { name: "What" }).fill("Water the plants");
      await dialog.getByRole("button", { name: "Every day", exact: true }).click();
      await dialog.getByRole("button", { name: "Add routine" }).click();
      // The pointer rests on the toast, which holds its time.
      await toast(page).hover();
      await settled(page);
      await shot(page, `toasts-dialog-${c.width}x${c.height}`);
      const { dialogBox, toastBox, covered } = await page.evaluate(() => {
        const box = (el) => el.getBoundingClientRect().toJSON();
        const told = box(document.querySelector(".qlm-toast"));
        const meets = (r) => r.left < told.right && told.left < r.right && r.top < told.bottom && told.top < r.bottom;
        const controls = [...document.querySelectorAll(".qlm-dialog button, .qlm-dialog input, .qlm-dialog [tabindex]")];
        return {
          dialogBox: box(document.querySelector(".qlm-dialog")),
          toastBox: told,
          covered: controls.filter((el) => meets(el.getBoundingClientRect())).map((el) => el.getAttribute("aria-label") ?? el.textContent),
        };
      });
      assert.deepEqual(await toast(page).locator(".qlm-toast-title").innerText(), "Couldn't save the routine");
      if (c.beside) assert.ok(toastBox.left >= dialogBox.right, `the toast begins at ${toastBox.left}, the dialog ends at ${dialogBox.right}`);
      else assert.ok(toastBox.top >= dialogBox.bottom, `the toast begins at ${toastBox.top}, the dialog ends at ${dialogBox.bottom}`);
      assert.deepEqual(covered, []);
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
