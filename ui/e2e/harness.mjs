// The views' browser harness: the built page served on loopback, Debian's Chromium, and a page
// opener that fixes the clock, locale and time zone before the page loads. For the paths that exist
// only inside the desktop window it puts a recording stand-in for the shell's bridge into the page.
import { after, before } from "node:test";
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../scripts/chromium.mjs";
import { ensureFreshBuild } from "../scripts/fresh-build.mjs";
import { serve } from "./serve.mjs";

export { taskRecord } from "../test/taskRecord.mjs";

const root = fileURLToPath(new URL("..", import.meta.url));
const shots = fileURLToPath(new URL("../test-results/", import.meta.url));

/** The windows every view's screenshots are taken in: both widths, light and dark ({ width, height, colorScheme, name }). */
export const LOOKS = [1200, 860].flatMap((width) =>
  ["light", "dark"].map((colorScheme) => ({ width, height: 820, colorScheme, name: `${width}-${colorScheme}` })),
);

/** Wednesday 4 March 2026, 10:00 in Berlin: where every page's clock starts unless a test says otherwise. */
export const WEDNESDAY_10 = new Date("2026-03-04T09:00:00Z");
export const LOCALE = "en-US";
export const TIME_ZONE = "Europe/Berlin";

/**
 * Registers the file's before and after hooks (a fresh build, the server, one browser) and returns
 * the opener. Call it once at the top of a test file.
 */
export function pageHarness() {
  let browser;
  let server;
  // What the case before put into the context it leaves to the next: its scripts and bridge, and
  // its page's listener. Dropped when it closes, or when the next case opens if it never did.
  let leftBehind = [];
  const dropLeftBehind = async () => {
    const dispose = leftBehind;
    leftBehind = [];
    for (const item of dispose.reverse()) await item();
  };
  before(async () => {
    ensureFreshBuild(root);
    mkdirSync(shots, { recursive: true });
    server = await serve(`${root}dist`);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    /**
     * Opens the page, as new: nothing of the case before is left in its context.
     * search: the address query, "?demo" (the sample plan), "?demo=new" (empty) or "" (a plain browser).
     * at: the clock's start (a Date); paused: the clock stands still until the test moves it with
     * page.clock.runFor, so the first listing waits too. timeZone: the zone, Europe/Berlin unless given. bridge: answers for a recording bridge
     * (see recordingBridge); with it the page runs as inside the desktop window.
     */
    async open(search = "?demo", options = {}) {
      const { width = 1200, height = 820, colorScheme = "light", at = WEDNESDAY_10, paused = false, bridge } = options;
      const { timeZone = TIME_ZONE } = options;
      await dropLeftBehind();
      // A context of its own for each case would cost a new renderer process, and on a busy machine
      // that is most of what a short case costs. Playwright's own reuse (what its test runner does
      // with contexts) hands back the file's context as new: its page blank, every origin's storage,
      // cookies and cache cleared, its clock taken out, the window's size and colours as asked; a
      // different zone or locale gets a new one.
      const context = await browser._newContextForReuse({
        viewport: { width, height },
        locale: LOCALE,
        timezoneId: timeZone,
        colorScheme,
        permissions: ["clipboard-read", "clipboard-write"],
      });
      // The shell's daily update check starts a few seconds after the page, by a timer that runs in
      // real time: marked as made at the page's time, it stays out of what a test sees however long
      // the test takes.
      const lastCheck = await context.addInitScript((time) => localStorage.setItem("quillmark-last-update-check", String(time)), at.getTime());
      leftBehind.push(() => lastCheck.dispose());
      const recorder = bridge ? await recordingBridge(context, bridge, (dispose) => leftBehind.push(dispose)) : undefined;
      const page = context.pages()[0] ?? (await context.newPage());
      const failures = [];
      const failed = (error) => failures.push(error.message);
      page.on("pageerror", failed);
      leftBehind.push(() => page.off("pageerror", failed));
      if (paused) {
        // Installed a little earlier, since pausing may only move the clock forward.
        await page.clock.install({ time: at.getTime() - 5000 });
        await page.clock.pauseAt(at);
      } else {
        // The page's time stands at `at` however long the test takes, so no figure it shows (a
        // running timer's seconds, the minutes tracked) depends on how much wall time passes; its
        // timers still fire. A test that needs time to pass opens paused and moves the clock.
        await page.clock.install({ time: at });
        await page.clock.setFixedTime(at);
      }
      await page.goto(`${server.url}/${search}`);
      return { page, failures, bridge: recorder, close: dropLeftBehind };
    },
  };
}

/** Waits until check() holds in the test process (for the bridge's log and listeners). */
export async function until(what, check, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/**
 * Whether focus is inside the first element matching `selector`. A Tab past an overlay's last
 * control lands on the library's focus guard, which hands focus round to the first one at the next
 * frame, so this waits up to a second: focus that really left would not come back.
 */
export const holdsFocus = (page, selector) =>
  page
    .waitForFunction((sel) => document.querySelector(sel)?.contains(document.activeElement), selector, { timeout: 1000 })
    .then(() => true, () => false);

/**
 * Goes to a page through the sidebar once the shell shows; in a narrow window it opens the drawer
 * first and waits until the drawer has slid out again.
 */
export async function goTo(page, label) {
  await page.locator(".ws").waitFor();
  const menu = page.getByRole("button", { name: "Open menu" });
  const narrow = await menu.isVisible();
  if (narrow) await menu.click();
  await page.getByRole("navigation").getByRole("button", { name: label }).click();
  if (narrow) await page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0);
}

/** The page's content panel whose heading is title. */
export const panelTitled = (page, title) =>
  page.locator("section.panel", { has: page.getByRole("heading", { name: title, exact: true }) });

/**
 * The elements inside the first element matching `selector` that stick out of it to the left or
 * right, by their class (or tag); empty when everything stays inside.
 */
export function spills(page, selector) {
  return page.evaluate((sel) => {
    const box = document.querySelector(sel).getBoundingClientRect();
    return [...document.querySelectorAll(`${sel} *`)]
      .filter((el) => {
        const r = el.getBoundingClientRect();
        return r.width > 1 && (r.left < box.left - 0.5 || r.right > box.right + 0.5);
      })
      .map((el) => el.getAttribute("class") || el.tagName);
  }, selector);
}

/**
 * Waits until every transition and every animation that ends has ended, over two frames running: a
 * sheet or dialog sliding in, the drawer, a change of light and dark. An overlay that has just
 * opened has not begun its transition yet (it stands at its starting style for a frame), so one
 * still marked as starting or ending counts as moving too. Endless animations (a spinner, a running
 * timer's pulse) are not waited for.
 */
export function settled(page) {
  const call = Math.random();
  return page.waitForFunction(
    (call) => {
      const still =
        document.querySelector("[data-starting-style], [data-ending-style]") === null &&
        document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity);
      const frames = (window.__settledFrames ??= {});
      frames[call] = still ? (frames[call] ?? 0) + 1 : 0;
      return frames[call] >= 2;
    },
    call,
    { polling: "raf" },
  );
}

/**
 * Clicks the option named `name` of the list a select has open, once the list is open and stands
 * still: it opens in the frame after the press on its trigger and grows into place, and a click
 * aimed at an option meanwhile lands where the option is not yet and chooses nothing.
 */
export async function chooseOption(page, name) {
  const list = page.locator(".qlm-select-popup[data-open]");
  await list.waitFor();
  await settled(page);
  await list.getByRole("option", { name, exact: true }).click();
}

/** Saves a screenshot of the page as test-results/{name}.png. */
export function shot(page, name, options = {}) {
  return page.screenshot({ path: `${shots}${name}.png`, ...options });
}

const axeScript = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

/**
 * axe's colour-contrast rule over what `selector` matches, as it stands: every text it looked at as
 * { target, text, outcome, ratio, fg, bg, why }, the outcome "pass", "fail" or "unsure" (where axe
 * could not tell the colour behind the text; `why` is axe's reason).
 */
export async function contrastCheck(page, selector) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: axeScript });
  return page.evaluate(async (include) => {
    const { passes, violations, incomplete } = await window.axe.run(include, { runOnly: ["color-contrast"] });
    const nodes = (results, outcome) =>
      results.flatMap((rule) =>
        rule.nodes.map((node) => {
          const data = node.any[0]?.data ?? {};
          const text = document.querySelector(node.target.join(" "))?.textContent.trim().slice(0, 40);
          return { target: node.target.join(" "), text, outcome, ratio: data.contrastRatio, fg: data.fgColor, bg: data.bgColor, why: data.messageKey };
        }),
      );
    return [...nodes(passes, "pass"), ...nodes(violations, "fail"), ...nodes(incomplete, "unsure")];
  }, selector);
}

/** The answers a desktop window gives when a test names nothing else. */
const DEFAULT_ANSWERS = {
  plan_list_tasks: () => [],
  quillmark_status: () => ({ path: null, imported_at: null }),
  updates_enabled: () => false,
};

/**
 * Puts a stand-in for the desktop shell's bridge into every page of the context before the page's
 * own scripts run. Each command is answered by answers[cmd](args, bridge), a function run here in
 * the test (it may return a promise; what it throws is the command's error text); a command without
 * an answer is refused as the shell refuses it. Every invoke is logged with its arguments.
 * onDispose(dispose) is given what takes the stand-in out of the context again.
 */
async function recordingBridge(context, answers, onDispose) {
  let page;
  let nextEventId = 0;
  const bridge = {
    /** Every invoke, in order: { cmd, args }. */
    log: [],
    answers: { ...DEFAULT_ANSWERS, ...answers },
    /** Event listeners the page registered: { event, eventId, handler }. */
    listeners: [],
    /** The arguments of every call of one command. */
    calls: (cmd) => bridge.log.filter((entry) => entry.cmd === cmd).map((entry) => entry.args),
    /**
     * Waits until the page has received the answer of every call it made so far, and has done what
     * that answer led to at once (what runs on in the same turn of its event loop).
     */
    answered: () => page.waitForFunction(() => window.__recordingBridgeOpen === 0),
    /** Raises a native event, as the shell does, to each of its listeners. */
    async emit(event, payload = null) {
      for (const listener of bridge.listeners.filter((l) => l.event === event)) {
        const message = { kind: "callback", callback: listener.handler, payload: { event, id: listener.eventId, payload } };
        await page.evaluate((text) => window.__quillmarkReceive(text), JSON.stringify(message));
      }
    },
  };
  const builtIn = {
    "event.listen": (args) => {
      const eventId = ++nextEventId;
      bridge.listeners.push({ event: args.event, eventId, handler: args.handler });
      return eventId;
    },
    "event.unlisten": (args) => {
      bridge.listeners = bridge.listeners.filter((l) => l.eventId !== args.eventId);
      return null;
    },
  };

  const binding = await context.exposeBinding("__recordingBridgePost", async (source, message) => {
    page = source.page;
    bridge.log.push({ cmd: message.cmd, args: message.args });
    const answer = bridge.answers[message.cmd] ?? builtIn[message.cmd];
    if (!answer) return { ok: false, error: `Command ${message.cmd} not found` };
    try {
      const value = await answer(message.args, bridge);
      return { ok: true, value: value === undefined ? null : value };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  });
  onDispose(() => binding.dispose());
  const script = await context.addInitScript(() => {
    // Calls posted whose answer the page has not received yet.
    window.__recordingBridgeOpen = 0;
    window.__QUILLMARK_HOST__ = Object.freeze({
      post(text) {
        const message = JSON.parse(text);
        window.__recordingBridgeOpen += 1;
        void window.__recordingBridgePost(message).then((reply) => {
          window.__quillmarkReceive(JSON.stringify({ kind: "result", id: message.id, ...reply }));
          window.__recordingBridgeOpen -= 1;
        });
      },
    });
  });
  onDispose(() => script.dispose());
  return bridge;
}
