// The toasts in the real window, beside the task sheet: the update's offer (which stays until it
// is answered) and a "Done" toast stand clear of every control of the open sheet at the window's
// first size and at its least, so that a click on a field and what is typed there reach the field;
// Tab and Shift+Tab from a toast go back into the sheet; and the update's download, told by the
// restart's dialog, leaves no toast under it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { START_MS, startDesktop, toastDescription, waitFor } from "./harness.mjs";
import { installedCopy, serveReleases, startInstalled } from "./releases.mjs";

const OFFER = "Quillmark 0.3.0 is available";
// The window's first size and the least it can be made.
const SIZES = [
  { width: 1200, height: 820 },
  { width: 860, height: 620 },
];

let work;
let releases;
before(async () => {
  work = fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "quillmark-toasts-"));
  // Gives up its start once the case writes to the gate beside it.
  releases = await serveReleases(work, { gated: Buffer.from('#!/bin/sh\nread line < "$(dirname "$0")/gate"\necho "0.3.0 gave up" >&2\nexit 3\n') });
  releases.publish("0.3.0", "gated");
});
after(() => {
  releases?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const sqlIn = (desktop) => (statement) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 10000", path.join(desktop.dataDir, "quillmark.sqlite"), statement], { encoding: "utf8" }).trim();

const row = (driver, title) =>
  waitFor(`the task "${title}" on Today`, async () => (await driver.findElements(By.css(`.today-list .task-row[aria-label="${title}"]`)))[0], 10000);

/**
 * In the page, once the toasts stand still: their titles, and each toast that covers a control of
 * the open sheet where the sheet shows it, or the control that holds focus.
 */
function toastsOver() {
  const box = (el) => el.getBoundingClientRect();
  const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const toasts = [...document.querySelectorAll(".qlm-toast")]
    .filter((t) => !t.hasAttribute("data-limited") && !t.hasAttribute("data-ending-style"))
    .map((t) => ({ title: t.querySelector(".qlm-toast-title").textContent, r: box(t) }));
  const sheet = document.querySelector(".task-sheet");
  const shown = box(sheet);
  const name = (el) => el.getAttribute("aria-label") ?? el.labels?.[0]?.textContent ?? el.textContent.trim();
  const controls = [...sheet.querySelectorAll("button, input, textarea, select, [tabindex]")]
    .filter((el) => el.tabIndex >= 0)
    .map((el) => ({ name: name(el), r: box(el) }))
    .filter(({ r }) => r.width > 0 && r.bottom > shown.top && r.top < shown.bottom);
  const focused = document.activeElement === document.body ? [] : [{ name: `focus on ${name(document.activeElement)}`, r: box(document.activeElement) }];
  const over = [];
  for (const t of toasts) for (const c of [...controls, ...focused]) if (meets(t.r, c.r)) over.push(`${t.title} over ${c.name}`);
  return { titles: toasts.map((t) => t.title), over, controls: controls.length };
}

describe("toasts beside the open task sheet", () => {
  let desktop;
  before(async () => {
    // The updater installs beside the build, never over it.
    desktop = await startDesktop({ env: { ...releases.env, QUILLMARK_TEST_UPDATER_EXECUTABLE: path.join(work, "installed") } });
    await desktop.pageReady();
    // The quiet check offers the update a few seconds after the window is up.
    assert.equal(await toastDescription(desktop.driver, OFFER, START_MS), "Faster lists");
  });
  // Each case begins with the offer alone: a toast of the case before, leaving meanwhile, would move
  // the offer from under the pointer.
  afterEach(async () => {
    const { driver, user } = desktop;
    await user.reset();
    await driver.executeScript(
      `for (const t of document.querySelectorAll(".qlm-toast")) if (t.querySelector(".qlm-toast-title")?.textContent !== arguments[0]) t.querySelector(".qlm-overlay-close").click();`,
      OFFER,
    );
    await waitFor("the offer alone", () => driver.executeScript('return document.querySelectorAll(".qlm-toast").length === 1'));
  });
  after(() => desktop?.stop());

  /** The toasts once they stand still, and what they cover. */
  const standing = async () => {
    const { driver, user } = desktop;
    await user.settled();
    await waitFor("the toasts to stand still", () =>
      driver.executeScript("return document.getAnimations().every((a) => a.playState !== 'running' || !a.effect?.target?.closest?.('.qlm-toast'))"),
    );
    return driver.executeScript(`return (${toastsOver})()`);
  };

  /** The sheet of a new task on Today, opened from its row. */
  async function openSheet(title) {
    const { driver, user } = desktop;
    sqlIn(desktop)(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('${title}', 'today', strftime('%s','now'), strftime('%s','now'))`);
    await user.click(await row(driver, title));
    return user.opened(".task-sheet", { what: "the task sheet" });
  }

  /**
   * A task marked done from Today, then another one's sheet opened: its "Done" toast stands. The
   * pointer rests on that toast, which holds the toasts' time, and the sheet is opened by keyboard.
   */
  async function doneThenOpen(tag) {
    const { driver, user } = desktop;
    const [done, open] = [`Send the invoice ${tag}`, `Plan the offsite ${tag}`];
    sqlIn(desktop)(
      "INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES " +
        `('${done}', 'today', strftime('%s','now'), strftime('%s','now')), ('${open}', 'today', strftime('%s','now'), strftime('%s','now'))`,
    );
    await user.click((await row(driver, done)).findElement(By.css(`button[aria-label="Mark “${done}” done"]`)));
    const toast = await waitFor(`the "Done" toast of "${done}"`, () =>
      driver.executeScript(
        `return [...document.querySelectorAll(".qlm-toast")].find((t) => t.querySelector(".qlm-toast-title")?.textContent === "Done"
           && t.querySelector(".qlm-toast-description")?.textContent === arguments[0])`,
        done,
      ),
    );
    await user.hover(toast, { real: true, what: "the Done toast" });
    const opener = await row(driver, open);
    await driver.executeScript("arguments[0].focus()", opener);
    await user.press(Key.ENTER, { to: opener, what: `the row "${open}"` });
    return user.opened(".task-sheet", { what: "the task sheet" });
  }

  for (const size of SIZES) {
    test(`at ${size.width}×${size.height}: the offer and a "Done" toast cover no control of the sheet, and a click and typing reach its lower fields`, async () => {
      const { driver, user } = desktop;
      const win = driver.manage().window();
      await win.setRect(size);
      await waitFor("the window's size", () =>
        driver.executeScript("return innerWidth === arguments[0] && innerHeight === arguments[1]", size.width, size.height),
      );
      const sheet = await doneThenOpen(size.width);

      const top = await standing();
      assert.ok(top.titles.includes(OFFER) && top.titles.includes("Done"), `the toasts shown: ${top.titles}`);
      assert.ok(top.controls > 10, "the sheet's controls are found");
      assert.deepEqual(top.over, []);
      await driver.executeScript("arguments[0].scrollTop = arguments[0].scrollHeight", sheet);
      assert.deepEqual((await standing()).over, [], "scrolled to its end");

      // Clicked where they stand, through the X server, as the mouse does: the click lands on the
      // field, and what is typed goes into it.
      for (const [label, field, text] of [
        ["Notes", "textarea", "Gate code 4411"],
        ["Add an update", 'input[aria-label="Add an update"]', "Booked the hall"],
      ]) {
        const target = await sheet.findElement(By.css(field));
        await user.click(target, { real: true, what: `the ${label} field` });
        await user.typeReal(text, { to: target, what: `the ${label} field` });
        await waitFor(`"${text}" in ${label}`, async () => (await target.getAttribute("value")) === text);
        assert.deepEqual((await standing()).over, [], `typing in ${label}`);
      }
    });
  }

  test("at the least window, Tab down Today's rows brings each into view above the offer", async () => {
    const { driver, user } = desktop;
    const size = SIZES.at(-1);
    await driver.manage().window().setRect(size);
    await waitFor("the window's size", () => driver.executeScript("return innerWidth === arguments[0] && innerHeight === arguments[1]", size.width, size.height));
    const titles = Array.from({ length: 12 }, (_, i) => `Call supplier ${i + 1}`);
    sqlIn(desktop)(
      `INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ${titles.map((t) => `('${t}', 'today', strftime('%s','now'), strftime('%s','now'))`).join(", ")}`,
    );
    await row(driver, titles.at(-1));
    await user.click('input[aria-label="New task"]', { real: true, what: "the New task field" });
    const covered = [];
    // Down the list until focus has left it again.
    for (let presses = 0, seen = false; ; presses += 1) {
      assert.ok(presses < 120, "Tab goes through the list");
      const from = await driver.executeScript("return document.activeElement");
      await user.press("Tab", { real: true });
      await waitFor("focus to move on", () => driver.executeScript("return document.activeElement !== arguments[0]", from));
      await user.settled();
      const at = await driver.executeScript(`
        const el = document.activeElement;
        const r = el.getBoundingClientRect();
        const over = [...document.querySelectorAll(".qlm-toast")].some((t) => {
          const b = t.getBoundingClientRect();
          return b.left < r.right && r.left < b.right && b.top < r.bottom && r.top < b.bottom;
        });
        return { inList: el.closest(".today-list") !== null, over, name: el.getAttribute("aria-label") ?? el.textContent.trim() };`);
      if (at.over) covered.push(at.name);
      if (at.inList) seen = true;
      else if (seen) break;
    }
    assert.deepEqual(covered, []);
  });

  // Into the toasts by a click on the offer, or by F6 (the widget library's key for them); then
  // the key, pressed until focus leaves the toasts.
  const offer = async (user, driver) =>
    user.click(await driver.findElement(By.xpath(`//*[contains(@class, "qlm-toast-title")][normalize-space()="${OFFER}"]`)), { real: true, what: "the offer" });
  const ways = [
    { name: "Shift+Tab from the offer clicked", into: offer, key: "Shift_L+Tab" },
    { name: "Tab from the offer clicked", into: offer, key: "Tab" },
    { name: "Tab from the toasts reached by F6", into: (user) => user.press("F6", { real: true }), key: "Tab" },
  ];
  for (const [index, way] of ways.entries()) {
    test(`${way.name} leads out of the toasts back to the sheet's field the user was in`, async () => {
      const { driver, user } = desktop;
      const sheet = await openSheet(`Plan the offsite by keys ${index}`);
      const notes = await sheet.findElement(By.css("textarea"));
      await user.click(notes, { real: true, what: "the Notes field" });
      await way.into(user, driver);
      const inToasts = () => driver.executeScript("return document.activeElement?.closest('.qlm-toast-viewport') != null");
      await waitFor("focus in the toasts", inToasts);
      // Each press moves focus on: the next press goes once it has.
      for (let presses = 0; await inToasts(); presses += 1) {
        assert.ok(presses < 12, `${way.key} leads out of the toasts`);
        const from = await driver.executeScript("return document.activeElement");
        await user.press(way.key, { real: true });
        await waitFor(`focus to move on from ${await from.getAttribute("outerHTML").then((h) => h.slice(0, 60))}`, () =>
          driver.executeScript("return document.activeElement !== arguments[0]", from),
        );
      }
      assert.equal(await driver.executeScript("return document.activeElement === arguments[0]", notes), true, "focus is back in the Notes field");
      await user.typeReal(" more", { to: notes, what: "the Notes field" });
      await waitFor("typing in the Notes field", async () => (await notes.getAttribute("value")) === " more");
    });
  }
});

describe("the update's download as the restart's dialog says what goes on", () => {
  test("no toast of it stands under the dialog, nor after the restart failed", async () => {
    const copy = installedCopy(work);
    const gate = path.join(path.dirname(copy), "gate");
    execFileSync("mkfifo", [gate]);
    const running = await startInstalled(copy, releases.env);
    const { driver, user } = running;
    try {
      await toastDescription(driver, OFFER, START_MS);
      // Every toast of the download, from now on, whenever the page shows one.
      await driver.executeScript(`
        window.__downloadToasts = 0;
        new MutationObserver(() => {
          if ([...document.querySelectorAll(".qlm-toast-title")].some((t) => t.textContent === "Downloading the update…")) window.__downloadToasts += 1;
        }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
      await user.click(await driver.findElement(By.xpath("//button[normalize-space()='Update and restart']")));
      await user.opened(".restarting-dialog", { what: "the restarting dialog" });
      // Downloaded and installed: the new version waits in its start.
      await waitFor("the release installed", () => fs.readFileSync(copy).includes("0.3.0 gave up"), START_MS);
      fs.writeFileSync(gate, "give up\n");
      assert.equal(
        await toastDescription(driver, "The update didn't install", START_MS),
        "The new process ended with exit status 3 before it had started: 0.3.0 gave up",
      );
      await user.closed(".restarting-dialog", "the restarting dialog");
      assert.equal(await driver.executeScript("return window.__downloadToasts"), 0);
    } finally {
      await running.stop();
    }
  });
});
