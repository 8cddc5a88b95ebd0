// The page by keyboard in the real window: the browser suite's table (ui/e2e/pageKeys.mjs) in
// WebKitGTK. Views open at their top, Escape from every control of the task sheet, the routine
// dialog and the assistant, Enter that keeps focus, nothing behind an overlay in reach, where
// focus goes after Delete task and after a note made a task, and where it goes on from a control
// disabled or removed while it held it, the keys through the X server. The assistant asks a relay
// on loopback that answers when a case lets it.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  DATE_FIELDS,
  ENTER_FIELDS,
  ESCAPE_CASES,
  FILES_TASK,
  FILES_TASK_UPDATES,
  FOCUS_CASES,
  HELD_ANSWER,
  LOST_FOCUS_CASES,
  OVERLAYS,
  SPACE_MODIFIERS,
  TABS_AFTER_ENTER,
  VIEW_ROUND,
  fileNames,
  findControl,
  focusedName,
  reachableOutside,
} from "../../ui/e2e/pageKeys.mjs";
import { listenOnLoopback, startDesktop, waitFor } from "./harness.mjs";

let desktop;
let relay;
const sql = (statement) => desktop.sql(statement);

// The relay's answers, given at once unless held; a held one waits until the case lets it come.
let holding = false;
const waiting = [];
function answerQuestion(req, res) {
  req.resume();
  req.on("end", () => {
    const give = () => {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(HELD_ANSWER));
    };
    if (holding) waiting.push(give);
    else give();
  });
}

// Escape from every control is the longest part: tests/e2e/CMakeLists.txt runs the suite as two
// windows side by side, QUILLMARK_PAGE_KEYS_PART=escape for that part and =rest for the others
// (a part with no option runs in both); unset, one window runs all of it.
const PART = process.env.QUILLMARK_PAGE_KEYS_PART;
const ESCAPE_PART = { skip: PART === "rest" };
const REST = { skip: PART === "escape" };

before(async () => {
  relay = http.createServer(answerQuestion);
  await listenOnLoopback(relay);
  desktop = await startDesktop({ env: { BRINVEL_API_BASE_URL: `http://127.0.0.1:${relay.address().port}` } });
  await desktop.pageReady();
  // Enough of everything that each view scrolls: tasks for Today and the Board, routines, notes.
  const tasks = Array.from({ length: 40 }, (_, i) => `('Row ${String(i + 1).padStart(2, "0")}', 'today', strftime('%s','now'), strftime('%s','now'))`);
  sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ${tasks.join(", ")}`);
  for (let i = 1; i <= 12; i += 1) {
    const routine = { id: null, title: `Routine ${i}`, project: "", priority: "normal", estimate_minutes: null, days: [6], remind_minute: null, active: true };
    assert.equal((await desktop.invoke("plan_save_routine", { routine })).ok, true);
  }
  for (let i = 1; i <= 20; i += 1) assert.equal((await desktop.invoke("plan_add_note", { body: `Note ${i}` })).ok, true);
  await desktop.driver.navigate().refresh();
  await desktop.pageReady();
});
after(async () => {
  if (desktop) await desktop.stop();
  relay?.close();
});
afterEach(() => desktop?.user.reset());

// The keys the table names, as WebDriver sends them.
const KEYS = { Escape: Key.ESCAPE, ArrowDown: Key.ARROW_DOWN, Enter: Key.ENTER, Tab: Key.TAB, End: Key.END };
const press = (...keys) => desktop.user.press(keys.map((k) => KEYS[k] ?? k));
const inPage = (fn, arg) => desktop.driver.executeScript(`return (${fn})(arguments[0])`, arg);
const find = (what, locator) => waitFor(what, async () => (await desktop.driver.findElements(locator))[0], 10000);
const present = (overlay) => desktop.driver.executeScript("return document.querySelector(arguments[0]) !== null", OVERLAYS[overlay]);
// Whether focus is in the overlay. A Tab past its last control lands on the library's focus guard,
// which hands focus round to the first one at the next frame: focus that left would not come back.
const inside = (overlay) =>
  waitFor(
    `focus in the ${overlay}`,
    () => desktop.driver.executeScript("return document.querySelector(arguments[0]).contains(document.activeElement)", OVERLAYS[overlay]),
    1000,
    20,
  ).then(() => true, () => false);
const scrolled = () => desktop.driver.executeScript("return document.scrollingElement.scrollTop");
const goTo = async (label) => desktop.user.click(await find(`the ${label} page button`, By.xpath(`//nav//button[span[normalize-space()='${label}']]`)));
/** What holds focus: its accessible name, else its text. */
const focused = () =>
  desktop.driver.executeScript(
    "const e = document.activeElement; return e === document.body ? 'body' : (e.getAttribute('aria-label') || e.textContent.trim());",
  );

const clickInView = (element) => desktop.user.click(element);

/** Opens an overlay the way a user does, and waits until it stands still. */
async function openOverlay(overlay) {
  if (overlay === "sheet") {
    await goTo("Today");
    await clickInView(await find("a row on Today", By.css(".today-list .task-row")));
  } else if (overlay === "routine") {
    await goTo("Routines");
    await clickInView(await find("New routine", By.xpath("//button[normalize-space()='New routine']")));
  } else {
    await clickInView(await find("Ask AI", By.xpath("//button[normalize-space()='Ask AI']")));
  }
  await desktop.user.opened(OVERLAYS[overlay], { what: overlay });
}

const closed = (overlay, what) => desktop.user.closed(OVERLAYS[overlay], `${what}: the ${overlay}`);

describe("views", REST, () => {
  test("each view chosen after the one before was scrolled down opens at its top", async () => {
    const { driver } = desktop;
    await goTo("Today");
    let from = "Today";
    for (const view of VIEW_ROUND) {
      // A view lists what it reads a moment after its heading shows: scrolled before that, a view
      // still too short to scroll would fail the check below for no fault of the page.
      await waitFor(`${from} to fill`, () => driver.executeScript("return document.scrollingElement.scrollHeight > innerHeight"), 3000).catch(() => {});
      await driver.executeScript("document.scrollingElement.scrollTo(0, 600)");
      const before = await scrolled();
      assert.ok(before > 0, `${from} did not scroll`);
      await goTo(view);
      await waitFor(`the ${view} heading`, () => driver.executeScript("return document.querySelector('h1').textContent === arguments[0]", view));
      assert.equal(await scrolled(), 0, `${view} opened at ${before} px after ${from}`);
      from = view;
    }
  });
});

describe("Escape in the overlays", ESCAPE_PART, () => {
  for (const overlay of Object.keys(OVERLAYS)) {
    test(`from each control of the ${overlay}: one press, or one more after an edit or an open list`, async () => {
      for (const c of ESCAPE_CASES.filter((c) => c.overlay === overlay)) {
        const what = `${c.control}${c.keys ? ` after ${c.keys.join(" ")}` : ""}`;
        await openOverlay(overlay);
        const target = await inPage(findControl, [OVERLAYS[overlay], c.control]);
        assert.ok(target, `no control ${c.control}`);
        await desktop.driver.executeScript("arguments[0].focus()", target);
        const shown = await target.getAttribute("value");
        if (c.keys) await press(...c.keys);
        for (let n = 1; n < c.presses; n += 1) {
          await press("Escape");
          await desktop.user.settled();
          assert.equal(await present(overlay), true, `${what}: press ${n} closed the ${overlay}`);
        }
        if (c.restores) assert.equal(await target.getAttribute("value"), shown, `${what}: the stored value is not back`);
        const typed = await desktop.driver.executeScript("return arguments[0].value", target);
        await press("Escape");
        await closed(overlay, `${c.presses} presses from ${what}`);
        if (c.keeps) {
          await openOverlay(overlay);
          const now = async () => desktop.driver.executeScript("return arguments[0].value", await inPage(findControl, [OVERLAYS[overlay], c.control]));
          await waitFor(`${what}: the edit shown again`, async () => (await now()) === typed, 3000).catch(async () =>
            assert.fail(`${what}: opened again it shows ${JSON.stringify(await now())}, not the edit`),
          );
          await press("Escape");
          await closed(overlay, `Escape after ${what} was shown again`);
        }
      }
    });
  }
});

describe("the Due field's calendar", REST, () => {
  // With the keys WebDriver sends, which go to the web view past the calendar, Escape reached the
  // page and closed the sheet with the calendar still open; the keyboard's reach the calendar first.
  test("Escape from the keyboard closes the calendar the field opened, and only the next one the sheet", async () => {
    const { driver, user } = desktop;
    await openOverlay("sheet");
    const due = await inPage(findControl, [OVERLAYS.sheet, "Due"]);
    await driver.executeScript(`window.__keys = [];
      for (const type of ["keydown", "keyup"]) addEventListener(type, (e) => window.__keys.push(type + " " + e.key), true);`);
    // A click on the field opens its calendar below it.
    await user.click(due, { real: true });
    const inDue = { to: due, what: "Due", real: true };
    const keys = () => driver.executeScript("return window.__keys.splice(0)");
    await keys();
    await user.press("Escape", inDue);
    // The page hears only the key's release: the calendar took the press, and with it closed.
    await waitFor("the release of Escape", async () => (await driver.executeScript("return window.__keys.length")) > 0, 3000);
    assert.deepEqual(await keys(), ["keyup Escape"]);
    await user.settled();
    assert.equal(await present("sheet"), true, "the first Escape closed the sheet");
    await user.press("Escape", inDue);
    await closed("sheet", "the second Escape");
    // The press closed the sheet; the release reaches the page after it, later on a busy machine.
    await waitFor("the release of the second Escape", () => driver.executeScript("return window.__keys.includes('keyup Escape')"));
    assert.deepEqual(await keys(), ["keydown Escape", "keyup Escape"]);
  });
});

describe("the page under a closed overlay", REST, () => {
  // WebKit scrolled the page to the caret that a closed overlay's field left where the overlay
  // stood, the end of the page, half a second after it had closed.
  test("Escape from the routine dialog's text field leaves the page where it stood", async () => {
    await openOverlay("routine");
    // The caret stands in What, which takes focus as the dialog opens.
    const what = await inPage(findControl, [OVERLAYS.routine, "What"]);
    assert.equal(await desktop.driver.executeScript("return document.activeElement === arguments[0]", what), true);
    const before = await scrolled();
    await press("Escape");
    await closed("routine", "Escape");
    const moved = await desktop.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      addEventListener("scroll", () => done(true), { once: true });
      setTimeout(() => done(false), 1500);`);
    assert.deepEqual({ moved, at: await scrolled() }, { moved: false, at: before });
  });
});

/** The focus table's driver in the real window: WebDriver's clicks (a clicked button takes no focus in WebKit) and keys. */
const windowUser = {
  goTo,
  async click(scope, name) {
    const el = await inPage(findControl, [scope, name]);
    assert.ok(el, `no control ${name} in ${scope}`);
    await clickInView(el);
  },
  async focus(scope, name) {
    const el = await inPage(findControl, [scope, name]);
    assert.ok(el, `no control ${name} in ${scope}`);
    await desktop.driver.executeScript("arguments[0].focus()", el);
  },
  async clickOption(label) {
    const option = await waitFor(`the option ${label}`, () =>
      desktop.driver.executeScript(
        "return [...document.querySelectorAll('.qlm-select-popup[data-open] [role=option]')].find((o) => o.textContent.trim() === arguments[0])",
        label,
      ),
    );
    await desktop.user.click(option);
  },
  focusNth: (selector, i) => desktop.driver.executeScript("document.querySelectorAll(arguments[0])[arguments[1]].focus()", selector, i),
  async clickNth(selector, i) {
    await find(selector, By.css(selector));
    await clickInView((await desktop.driver.findElements(By.css(selector)))[i]);
  },
  async press(...keys) {
    for (const key of keys) {
      if (key === "Shift+Tab") await desktop.user.press(Key.TAB, { shift: true });
      else await press(key);
    }
  },
  opened: (overlay) => desktop.user.opened(OVERLAYS[overlay], { what: overlay }),
  closed: (overlay) => closed(overlay, "the case"),
  inPage,
  until: (what, fn, arg) => waitFor(what, () => inPage(fn, arg), 5000),
  labels: (selector) => desktop.driver.executeScript("return [...document.querySelectorAll(arguments[0])].map((el) => el.getAttribute('aria-label'))", selector),
  focused: () => inPage(focusedName),
};

describe("focus after an overlay closes", REST, () => {
  for (const c of FOCUS_CASES) {
    test(c.name, async () => {
      const expected = await c.run(windowUser);
      await waitFor(`focus on ${expected}`, async () => (await inPage(focusedName)) === expected, 2500).catch(() => {});
      assert.equal(await inPage(focusedName), expected);
    });
  }
});

// The keys the lost-focus table names, as the X server's keysyms.
const REAL_KEYS = { Space: "space", Enter: "Return", Tab: "Tab", Escape: "Escape", Backspace: "BackSpace" };

/**
 * FILES_TASK on Today with its updates, made once, and the files of each case: those of the case
 * before are taken off it, and `count` new ones put on it, files that exist in a folder of their own.
 */
const filesTask = {
  id: null,
  folder: null,
  carry(count) {
    if (this.id === null) {
      this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-files-"));
      this.id = sql(`INSERT INTO tasks (title, bucket, created_at, updated_at) VALUES ('${FILES_TASK}', 'today', strftime('%s','now'), strftime('%s','now')) RETURNING id`);
      const updates = Array.from({ length: FILES_TASK_UPDATES }, (_, i) => `(${this.id}, 'Update ${i + 1}', strftime('%s','now') - 86400 + ${i})`);
      sql(`INSERT INTO task_comments (task_id, body, created_at) VALUES ${updates.join(", ")}`);
    }
    const files = fileNames(count).map((name, i) => {
      fs.writeFileSync(path.join(this.folder, name), "%PDF-1.4\n");
      return `(${this.id}, '${path.join(this.folder, name)}', '${name}', strftime('%s','now') - 3600 + ${i})`;
    });
    sql(`DELETE FROM task_files WHERE task_id = ${this.id}; INSERT INTO task_files (task_id, path, name, added_at) VALUES ${files.join(", ")}`);
  },
  // The cases after these find Today as it was once the page has heard.
  async takeAway() {
    if (this.id === null) return;
    sql(`DELETE FROM tasks WHERE id = ${this.id}`);
    fs.rmSync(this.folder, { recursive: true, force: true });
    this.id = null;
    this.folder = null;
    await goTo("Today");
    await waitFor(`${FILES_TASK} gone from Today`, () => inPage((title) => document.querySelector(`.today-list .task-row[aria-label="${title}"]`) === null, FILES_TASK));
  },
};

describe("focus lost from a control disabled or removed while it held it", REST, () => {
  // The mouse and the keyboard through the X server, as a user's: a clicked button takes focus.
  const realUser = {
    ...windowUser,
    async click(scope, name) {
      const el = await inPage(findControl, [scope, name]);
      assert.ok(el, `no control ${name} in ${scope}`);
      await desktop.user.click(el, { real: true });
    },
    async clickNth(selector, i) {
      await find(selector, By.css(selector));
      await desktop.user.click((await desktop.driver.findElements(By.css(selector)))[i], { real: true });
    },
    hover: (selector) => desktop.user.hover(selector, { real: true }),
    press: async (...keys) => {
      for (const key of keys) await desktop.user.press(REAL_KEYS[key] ?? key, { real: true });
    },
    holdAnswers: () => {
      holding = true;
    },
    answer: () =>
      waitFor("the question asked", () => waiting.length > 0).then(() => {
        holding = false;
        for (const give of waiting.splice(0)) give();
      }),
  };
  afterEach(() => {
    holding = false;
    for (const give of waiting.splice(0)) give();
  });
  after(() => filesTask.takeAway());
  for (const c of LOST_FOCUS_CASES) {
    test(c.name, async () => {
      // The rows put on Today before the suite's cases began, less those that left.
      if (c.today) assert.ok(Number(sql("SELECT count(*) FROM tasks WHERE bucket = 'today' AND status != 'done'")) >= c.today, `fewer than ${c.today} open tasks on Today`);
      // The page shows the files once it hears of the change: the case waits for them.
      if (c.files) filesTask.carry(c.files);
      await c.run(realUser);
    });
  }
});

describe("focus in and around the overlays", REST, () => {
  test("Enter in Title and Project saves and keeps focus in the field; the Tabs after it stay in the sheet", async () => {
    const id = sql("SELECT id FROM tasks WHERE title = 'Row 01'");
    for (const name of ENTER_FIELDS) {
      await openOverlay("sheet");
      const field = await inPage(findControl, [OVERLAYS.sheet, name]);
      await desktop.driver.executeScript("arguments[0].focus()", field);
      await press("End", "-2", "Enter");
      const column = name.toLowerCase();
      await waitFor(`the ${column} saved`, () => sql(`SELECT ${column} FROM tasks WHERE id = ${id}`).endsWith("-2"));
      assert.equal(await desktop.driver.executeScript("return document.activeElement === arguments[0]", field), true, `Enter in ${name} took focus away`);
      for (let tab = 1; tab <= TABS_AFTER_ENTER; tab += 1) {
        await press("Tab");
        assert.equal(await inside("sheet"), true, `Tab ${tab} after Enter in ${name} left the sheet`);
      }
      await press("Escape");
      await closed("sheet", "Escape after the Tabs");
    }
    sql(`UPDATE tasks SET title = 'Row 01', project = '' WHERE id = ${id}`);
  });

  test("with an overlay open, nothing outside it takes focus or reaches assistive technology", async () => {
    for (const overlay of Object.keys(OVERLAYS)) {
      await openOverlay(overlay);
      assert.deepEqual(await inPage(reachableOutside, OVERLAYS[overlay]), { focusable: [], exposed: [] }, overlay);
      // Focus that fell to the page's body comes back into the overlay at the next Tab.
      await desktop.driver.executeScript("document.activeElement.blur()");
      for (let tab = 1; tab <= TABS_AFTER_ENTER; tab += 1) {
        await press("Tab");
        assert.equal(await inside(overlay), true, `Tab ${tab} from the body left the ${overlay}`);
      }
      await press("Escape");
      await closed(overlay, "Escape");
      // Once it has closed, the page is in reach again: the checks above could have failed.
      assert.notDeepEqual(await inPage(reachableOutside, OVERLAYS[overlay]), { focusable: [], exposed: [] });
    }
  });

  test("after Delete task focus goes to the row now in its place, after a note made a task to the next note", async () => {
    const { driver } = desktop;
    await goTo("Today");
    await find("the rows", By.css(".today-list .task-row"));
    const titles = await driver.executeScript("return [...document.querySelectorAll('.today-list .task-row')].map((r) => r.getAttribute('aria-label'))");
    // All by keyboard: the row opens its sheet on Enter, Delete task takes Enter.
    await driver.executeScript("document.querySelectorAll('.today-list .task-row')[1].focus()");
    await press("Enter");
    await desktop.user.opened(OVERLAYS.sheet, { what: "sheet" });
    await driver.executeScript("[...document.querySelectorAll('.task-sheet button')].find((b) => b.textContent.trim() === 'Delete task').focus()");
    await press("Enter");
    // Before the toast that tells of the deletion has left: it once held focus back until then.
    await waitFor(`focus on ${titles[2]}`, async () => (await focused()) === titles[2], 2500);

    await goTo("Notes");
    await find("the notes", By.css(".notes li"));
    const notes = await driver.executeScript("return [...document.querySelectorAll('.notes li p')].map((p) => p.textContent)");
    await driver.executeScript("document.querySelector('.notes button[aria-label=\"Make it a task for today\"]').focus()");
    await press("Enter");
    const noteOfFocus = () => driver.executeScript("return document.activeElement.closest('.notes li')?.querySelector('p').textContent ?? null");
    await waitFor(`focus on the note ${notes[1]}`, async () => (await noteOfFocus()) === notes[1] && (await focused()) === "Make it a task for today", 2500);
  });
});

describe("Space in the date and time fields", REST, () => {
  // WebKitGTK's calendar opened on Space in a date field, with Shift, Ctrl or Alt too, its keys
  // starting at a corner of its grid and not at the day it showed; Space also scrolled the sheet
  // under it. An open calendar takes the presses that follow, so the page hearing each one, up to
  // the Escape that closes the overlay, shows that none opened.
  for (const { overlay, control } of DATE_FIELDS) {
    test(`${control} in the ${overlay}: no calendar opens and nothing moves, by the keyboard's own keys`, async () => {
      const { driver, user } = desktop;
      await openOverlay(overlay);
      const field = await inPage(findControl, [OVERLAYS[overlay], control]);
      await driver.executeScript("arguments[0].focus()", field);
      const state = () =>
        driver.executeScript("return { scrolled: document.querySelector(arguments[0]).scrollTop, value: arguments[1].value }", OVERLAYS[overlay], field);
      const before = await state();
      await driver.executeScript(`window.__heard = [];
        if (!window.__hearing) {
          window.__hearing = true;
          for (const type of ["keydown", "keyup"])
            addEventListener(type, (e) => window.__heard.push(type + " " + (e.key === " " ? "Space" : e.key)), true);
        }`);
      const heard = (entry) => driver.executeScript("return window.__heard.filter((k) => k === arguments[0]).length", entry);
      const spaces = ["space", ...SPACE_MODIFIERS.map((modifier) => `${modifier}_L+space`)];
      await user.press(spaces, { to: field, what: control, real: true });
      // Each release reaches the page unless a calendar took it: the assertions tell which.
      await waitFor("the releases of Space", async () => (await heard("keyup Space")) === spaces.length, 3000).catch(() => {});
      assert.deepEqual(await state(), before, `Space in ${control}`);
      await user.press("Escape", { to: field, what: control, real: true });
      // The release of Escape reaches the page whether or not a calendar took its press.
      await waitFor("the release of Escape", async () => (await heard("keyup Escape")) === 1, 3000);
      const pressed = (await driver.executeScript("return window.__heard")).filter((k) => /^keydown (Space|Escape)$/.test(k));
      assert.deepEqual(pressed, [...spaces.map(() => "keydown Space"), "keydown Escape"]);
      await closed(overlay, "Escape after the Spaces");
    });
  }
});
