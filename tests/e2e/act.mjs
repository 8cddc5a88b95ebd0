// The one way the real-window suites act on the page. A user clicks a control once it is there, shown,
// in the window, still, enabled and on top; a suite that acts sooner clicks where a sheet is still
// sliding in, or on the scrim of a closing one. Every click, key, wheel, drag and measurement of a
// control's place goes through here: each first waits, frame by frame in the page, until its
// target can take it, then acts at the point it checked.
import { Key, Origin } from "selenium-webdriver";
import { realInput, waitFor } from "./harness.mjs";

/** How long a control may take to become ready before the case fails, naming what it waited for. */
const READY_MS = 10000;

/**
 * In the page: waits, one animation frame at a time, until `el` (or, when `el` is null, the first
 * element matching `o.selector`) can take input, and calls `done` with where: { ok, x, y, rect, el },
 * or { ok: false, why } once `o.timeoutMs` has passed. `o` says which checks apply (`point`: it is
 * acted on at a point, which must be on it and inside the window; `enabled`) and where the point is
 * (`offset`: from the top left, a negative value from the right or bottom edge; default the middle).
 * Standing still is the same box over two frames, no transition or animation that ends running on
 * it or on an element around it, and no overlay around it starting or ending.
 */
function untilReady(el, o, done) {
  const end = performance.now() + o.timeoutMs;
  const boxes = [];
  let scrolled = false;
  const quiet = () =>
    document
      .getAnimations()
      .every((a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity || a.effect?.target?.closest?.(".qlm-toast"));
  // The element acted on: the one given, the selector's first match, what stands at the point
  // given, or what holds focus now.
  const target = () => {
    if (el) return el;
    if (o.at) return document.elementFromPoint(...o.at) ?? document.documentElement;
    if (o.selector) return document.querySelector(o.selector);
    const focused = document.activeElement;
    return focused && focused !== document.body ? focused : null;
  };
  const around = (e, node) => node === e || node?.contains?.(e);
  // The transition or animation that ends and moves `e` or an element around it, if one runs.
  const moving = (e) =>
    document.getAnimations().find((a) => {
      const timing = a.effect?.getComputedTiming();
      return a.playState === "running" && timing?.iterations !== Infinity && around(e, a.effect?.target);
    });
  const nameOf = (node) => (node ? `${node.tagName.toLowerCase()}${node.className ? `.${String(node.className).split(" ").join(".")}` : ""}` : "nothing");
  const pointOf = (r) => {
    if (o.at) return o.at;
    const at = (start, size, off) => (off === undefined ? start + size / 2 : off >= 0 ? start + off : start + size + off);
    return [Math.floor(at(r.left, r.width, o.offset?.x)), Math.floor(at(r.top, r.height, o.offset?.y))];
  };
  // What keeps `e` from taking input now; "" when nothing does.
  const blocked = (e) => {
    if (!e) {
      boxes.length = 0;
      if (o.selector) return `nothing matches ${o.selector}`;
      // Keys with nothing focused go to the page as a whole: it must stand still.
      return quiet() ? "" : `the page is moving (${nameOf(document.activeElement)} holds focus)`;
    }
    if (!e.isConnected) return "it left the page";
    const r = e.getBoundingClientRect();
    const box = [r.left, r.top, r.width, r.height].join();
    boxes.push(box);
    if (boxes.length > 3) boxes.shift();
    if (r.width === 0 || r.height === 0 || !e.checkVisibility({ visibilityProperty: true, opacityProperty: true }))
      return "it is not shown";
    if (o.open && !e.hasAttribute("data-open")) return "it is not open";
    if (e.closest("[data-starting-style], [data-ending-style]")) return "the overlay around it is opening or closing";
    const motion = moving(e);
    if (motion) return `it is moving (${motion.transitionProperty ?? motion.animationName ?? "an animation"} of ${nameOf(motion.effect?.target)})`;
    if (boxes.length < 3 || boxes.some((b) => b !== box)) return `it is moving (now at ${box})`;
    if (o.enabled && (e.matches(":disabled") || e.closest("[inert]") || e.getAttribute("aria-disabled") === "true"))
      return "it is disabled";
    if (!o.point) return "";
    const [x, y] = pointOf(r);
    const inside = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
    const hit = inside ? document.elementFromPoint(x, y) : null;
    // Out of the window, or under the page's sticky bar: brought into view once, as a user scrolls to
    // it. The bar's own controls stand in view wherever the page is scrolled.
    const underBar = hit?.closest(".bar") && !e.closest(".bar");
    if (!scrolled && o.scroll && (!inside || underBar)) {
      scrolled = true;
      e.scrollIntoView({ block: "center", inline: "nearest" });
      boxes.length = 0;
      return "it is being scrolled into view";
    }
    if (!inside) return `its point ${x},${y} is outside the window (${innerWidth}x${innerHeight})`;
    // A point given stands for whatever is there, the page's own scroll bar included.
    if (!o.at && (!hit || !(hit === e || e.contains(hit)))) return `${nameOf(hit)} is on top of it at ${x},${y}`;
    return "";
  };
  let why = "";
  const step = () => {
    const e = target();
    why = blocked(e);
    if (why === "") {
      const r = e?.getBoundingClientRect();
      const [x, y] = r ? pointOf(r) : [0, 0];
      const rect = r && { x: r.left, y: r.top, width: r.width, height: r.height };
      done({ ok: true, x, y, rect, el: e, inner: [innerWidth, innerHeight] });
    } else if (performance.now() > end) done({ ok: false, why });
    else requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

/** In the page: whether nothing that ends (a transition, an animation) runs, toasts aside. */
function settled() {
  return document
    .getAnimations()
    .every((a) => a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity || a.effect?.target?.closest?.(".qlm-toast"));
}

/** In the page: the overlays, popups and drawer that stand open over the page now. */
function openOverlays() {
  return [...document.querySelectorAll(".qlm-sheet, .qlm-dialog, .qlm-popup, .ws.menu-open")].map((e) => e.className);
}

const describe = (target) => (typeof target === "string" ? target : Array.isArray(target) ? `the point ${target}` : "the control");

/** The window's size a case starts from. */
export const WINDOW = { width: 1200, height: 820 };

/**
 * The user of a desktop's window: `desktop` is what startDesktop gave. Targets are WebElements, CSS
 * selectors (the first match, found again at every frame) or points of the window ([x, y]: what stands
 * there must stand still).
 */
export function userOf(desktop) {
  const { driver } = desktop;

  async function ready(target, checks, what = describe(target)) {
    // A selector, a point of the window ([x, y]: whatever stands there), an element, or none: what
    // holds focus.
    const selector = typeof target === "string" ? target : null;
    const at = Array.isArray(target) ? target : null;
    const element = selector || at ? null : target;
    const o = { timeoutMs: READY_MS, selector, at, ...checks };
    const got = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]; (${untilReady})(arguments[0], arguments[1], done);`,
      element,
      o,
    );
    if (!got.ok) throw new Error(`${what} never became ready: ${got.why}`);
    return got;
  }

  // A point of the viewport on the screen: the window stands where its rectangle says, with no
  // decorations under Xvfb but whatever the driver reports besides the page.
  async function onScreen(got) {
    const rect = await driver.manage().window().getRect();
    const [innerWidth, innerHeight] = got.inner;
    return [rect.x + Math.max(0, rect.width - innerWidth) + got.x, rect.y + Math.max(0, rect.height - innerHeight) + got.y];
  }

  // Until what holds focus (with `to`, that element or one inside it) can take keys: it stands
  // still. What holds focus is read again at every frame: it can pass on meanwhile (a focus guard
  // hands it round at the next frame). Keys reach it disabled too (a button busy with its save keeps
  // focus, and Escape there closes the dialog round it).
  async function focusReady({ to, what = "what holds focus" }) {
    if (to) await waitFor(`focus on ${what}`, () => driver.executeScript("return arguments[0].contains(document.activeElement)", to));
    await ready(null, {}, what);
  }

  const pointer = (got) => ({ x: got.x, y: got.y, origin: Origin.VIEWPORT });

  const user = {
    /**
     * Clicks the target at its middle (or `offset`), once it can take the click. `real`: through
     * the X server, as the mouse does, rather than WebDriver's own pointer; `scroll: false` fails
     * instead of scrolling a target that is out of the window into it.
     */
    async click(target, { real = false, offset, scroll = true, what } = {}) {
      const got = await ready(target, { point: true, enabled: true, offset, scroll }, what);
      if (real) realInput(desktop, "click", ...(await onScreen(got)));
      else await driver.actions().move(pointer(got)).press().release().perform();
      return got.el;
    },

    /**
     * Keys to what holds focus, once it stands still (or, with `to`, once that element holds focus
     * and stands still). WebDriver's keys by default; `real`: the X server's (key names as keysyms:
     * "Escape", "Return", "Shift_L+Tab"), which reach a popup the engine opened before the page.
     * `shift`: each key with Shift held.
     */
    async press(keys, { real = false, shift = false, ...focus } = {}) {
      const list = Array.isArray(keys) ? keys : [keys];
      await focusReady(focus);
      if (real) realInput(desktop, "key", ...list.map((key) => (shift ? `Shift_L+${key}` : key)));
      else if (shift) await driver.actions().keyDown(Key.SHIFT).sendKeys(...list).keyUp(Key.SHIFT).perform();
      else await driver.actions().sendKeys(...list).perform();
    },

    /** Printable text typed through the X server into what holds focus (see press). */
    async typeReal(text, focus = {}) {
      await focusReady(focus);
      realInput(desktop, "type", text);
    },

    /** WebDriver's keys to the element itself (it takes focus first), once it can take them. */
    async type(target, ...keys) {
      const got = await ready(target, { point: true, enabled: true, scroll: true });
      await got.el.sendKeys(...keys);
      return got.el;
    },

    /**
     * The pointer moved over the target, at its middle or `offset`, once it stands there; `real`:
     * through the X server, as the mouse does.
     */
    async hover(target, { real = false, offset, what } = {}) {
      const got = await ready(target, { point: true, offset, scroll: false }, what);
      if (real) realInput(desktop, "move", ...(await onScreen(got)));
      else await driver.actions().move(pointer(got)).perform();
    },

    /** A turn of the wheel over the target, at its middle or `offset`. */
    async wheel(target, deltaX, deltaY, { offset } = {}) {
      const got = await ready(target, { point: true, offset, scroll: false });
      await driver.actions().scroll(got.x, got.y, deltaX, deltaY, Origin.VIEWPORT).perform();
    },

    /**
     * Presses on the target at `offset` (middle by default), moves by `by` ({x, y}) over `duration`
     * ms and releases there.
     */
    async drag(target, by, { offset, duration = 100 } = {}) {
      const got = await ready(target, { point: true, offset, scroll: false });
      await driver
        .actions()
        .move(pointer(got))
        .press()
        .move({ x: got.x + by.x, y: got.y + by.y, origin: Origin.VIEWPORT, duration })
        .release()
        .perform();
    },

    /** Where the target stands in the window ({x, y, width, height}), once it stands still. */
    async rect(target) {
      return (await ready(target, {})).rect;
    },

    /** Where the target stands on the screen, once it stands still: its middle or `offset`. */
    async screenPoint(target, { offset } = {}) {
      return onScreen(await ready(target, { point: true, offset, scroll: false }));
    },

    /**
     * The overlay (a selector) once it is open and stands still; the element. `marked: false` for
     * one that carries no open mark of the widget library (the narrow window's drawer).
     */
    async opened(selector, { what = selector, marked = true } = {}) {
      return (await ready(selector, { open: marked }, `the open ${what}`)).el;
    },

    /** Until nothing matches the selector and the page stands still again. */
    async closed(selector, what = selector) {
      await waitFor(`${what} to close`, () =>
        driver.executeScript(`return document.querySelector(arguments[0]) === null && (${settled})()`, selector),
      );
    },

    /** Until the page stands still: nothing that ends is running. */
    settled: () => waitFor("the page to stand still", () => driver.executeScript(`return (${settled})()`)),

    /**
     * Closes the window as the window manager's close button does; with `pid`, the window of that
     * process, when another program shows one of the same title.
     */
    closeWindow: (title = "Quillmark", pid) => realInput(desktop, "close", title, ...(pid ? [pid] : [])),
  };

  /**
   * Brings the window back to where a case starts: no overlay, popup or drawer open and the window
   * at its first size. What a failed case left behind is closed the way a user closes it, Escape,
   * and when that does not do it the page is loaded again: the next case fails for its own cause.
   */
  user.reset = async () => {
    for (let i = 0; i < 3 && (await driver.executeScript(`return (${openOverlays})().length`)) > 0; i += 1) {
      await driver.executeScript("document.activeElement?.blur()");
      await driver.actions().sendKeys("\uE00C").perform();
      await waitFor("the overlays to close", () => driver.executeScript(`return (${openOverlays})().length === 0 && (${settled})()`), 3000).catch(
        () => {},
      );
    }
    if ((await driver.executeScript(`return (${openOverlays})().length`)) > 0) {
      await driver.navigate().refresh();
      await desktop.pageReady();
    }
    const win = driver.manage().window();
    const size = await win.getRect();
    if (size.width !== WINDOW.width || size.height !== WINDOW.height) {
      await win.setRect(WINDOW);
      await waitFor("the window's first size", () =>
        driver.executeScript("return innerWidth === arguments[0] && innerHeight === arguments[1]", WINDOW.width, WINDOW.height),
      );
    }
    await user.settled();
  };

  return user;
}
