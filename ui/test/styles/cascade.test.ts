// @vitest-environment node
// The style sheet as built, in a real browser engine: jsdom knows neither cascade layers nor
// light-dark(), so these checks run in the system's Chromium.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { launchChromium } from "../../scripts/chromium.mjs";
import { ensureFreshBuild } from "../../scripts/fresh-build.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const assets = join(root, "dist", "assets");

function builtSheet(): string {
  ensureFreshBuild(root);
  const name = readdirSync(assets).find((f) => f.endsWith(".css"));
  if (!name) throw new Error("the build has no style sheet");
  return readFileSync(join(assets, name), "utf8");
}

const markup = `
<div class="ws"><aside class="ws-side"><div class="ws-side-top"><button class="brand">logo</button><button class="qlm-button" data-size="sm" id="collapse">c</button></div></aside><main class="ws-main"><div class="ws-two"><div></div><div></div></div>
<div class="status-pills"></div><button class="ws-menu">m</button></main></div>
<div class="qlm-scrim"></div><div class="qlm-dialog"></div><div class="qlm-positioner"></div><div class="qlm-toast-viewport"></div>
<button class="qlm-button" data-variant="primary" data-size="md" id="primary">Go</button>
<span class="qlm-spinner" data-size="md"></span>
<button id="plain">plain</button><h3 id="plain-heading">Heading</h3><h2 class="qlm-overlay-title" id="overlay-title">Title</h2>
<div id="probe" style="color: var(--qlm-accent)"></div>
<section data-theme="amber"><div id="nested-probe" style="color: var(--qlm-accent)"></div></section>`;

let browser: Browser;
let page: Page;
let css: string;

// The limit only stops a hang: the page is built here first when its sources changed since the
// last build, which takes more than a minute on two busy cores.
beforeAll(async () => {
  css = builtSheet();
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1200, height: 820 } });
}, 300_000);

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  await page.emulateMedia({ colorScheme: "light", reducedMotion: "no-preference" });
  await page.setViewportSize({ width: 1200, height: 820 });
  // The pointer stays where the case before left it: into the far corner, over none of the markup.
  await page.mouse.move(1199, 819);
  await page.setContent(`<!doctype html><html><head><style>${css}</style></head><body>${markup}</body></html>`);
});

async function setRoot(theme: string | null, mode: string | null) {
  await page.evaluate(
    ([t, m]) => {
      const html = document.documentElement;
      if (t === null) html.removeAttribute("data-theme");
      else html.setAttribute("data-theme", t);
      if (m === null) html.removeAttribute("data-mode");
      else html.setAttribute("data-mode", m);
    },
    [theme, mode],
  );
}

const style = (selector: string, property: string) =>
  page.$eval(selector, (el, p) => getComputedStyle(el).getPropertyValue(p), property);

describe("cascade order", () => {
  it.each([
    [".qlm-scrim", "100"],
    [".qlm-dialog", "101"],
    [".qlm-positioner", "110"],
    [".qlm-toast-viewport", "120"],
  ])("the page's stacking of %s beats the component layer's", async (selector, z) => {
    expect(await style(selector, "z-index")).toBe(z);
  });

  it("the page's base layer beats the design system's base: the body sits on the surface colour", async () => {
    await setRoot("lagoon", "light");
    // lagoon neutral-50, not the plain white background of the design system's base
    expect(await style("body", "background-color")).toBe("rgb(240, 249, 249)");
  });
});

describe("page resets and design-system controls", () => {
  it.each([
    // selector, property, value: the resets reach plain elements but not the design system's own
    ["#primary", "color", "rgb(255, 255, 255)"],
    ["#primary", "font-weight", "600"],
    ["#primary", "line-height", "15px"],
    ["#plain", "font-weight", "400"],
    ["#plain", "line-height", "22.5px"],
    ["#plain-heading", "font-size", "17px"],
    ["#plain-heading", "margin-top", "0px"],
    ["#overlay-title", "font-size", "22px"],
    ["#overlay-title", "font-weight", "650"],
  ])("%s has %s %s", async (selector, property, value) => {
    await setRoot("lagoon", "light");
    expect(await style(selector, property)).toBe(value);
  });
});

describe("themes and modes", () => {
  it.each([
    // theme, mode, system preference, primary button fill
    [null, null, "light", "rgb(45, 100, 209)"], // cobalt accent-600
    ["iris", "light", "dark", "rgb(113, 80, 200)"], // iris accent-600, fixed light wins over the system
    ["iris", "dark", "light", "rgb(165, 140, 251)"], // iris accent-400
    ["lagoon", "system", "dark", "rgb(69, 183, 161)"], // lagoon accent-400, following the system
    ["lagoon", "system", "light", "rgb(0, 126, 108)"], // lagoon accent-600
    ["amber", "dark", "dark", "rgb(216, 144, 28)"], // amber accent-400
  ] as const)("theme %s, mode %s, system %s", async (theme, mode, scheme, fill) => {
    await page.emulateMedia({ colorScheme: scheme });
    await setRoot(theme, mode);
    expect(await style("#probe", "color")).toBe(fill);
  });

  it("an element carrying its own theme recomputes the semantic colours from its own ramps", async () => {
    await setRoot("cobalt", "light");
    expect(await style("#nested-probe", "color")).toBe("rgb(151, 93, 4)"); // amber accent-600
    expect(await style("#probe", "color")).toBe("rgb(45, 100, 209)");
  });
});

describe("layout and motion", () => {
  it.each([
    [1200, ".ws-two", "grid-template-columns", (v: string) => v.split(" ").length === 2],
    [1080, ".ws-two", "grid-template-columns", (v: string) => v.split(" ").length === 1],
    [1200, ".ws-side", "position", (v: string) => v === "sticky"],
    [860, ".ws-side", "position", (v: string) => v === "fixed"],
    [860, ".ws-menu", "display", (v: string) => v !== "none"],
    [1200, ".ws-menu", "display", (v: string) => v === "none"],
    [1200, "#collapse", "display", (v: string) => v !== "none"],
    [860, "#collapse", "display", (v: string) => v === "none"],
    [860, ".brand", "display", (v: string) => v !== "none"],
    [600, ".status-pills", "grid-template-columns", (v: string) => v.split(" ").length === 4],
    [560, ".status-pills", "grid-template-columns", (v: string) => v.split(" ").length === 2],
  ])("at %i px wide %s has %s as expected", async (width, selector, property, ok) => {
    await page.setViewportSize({ width, height: 820 });
    const value = await style(selector, property);
    expect(ok(value), `${selector} ${property}: ${value}`).toBe(true);
  });

  it.each([
    ["sm", 32, 6],
    ["md", 40, 2],
    ["lg", 48, 0],
  ])("a %s button (%i px) takes presses %i px beyond its box", async (size, height, reach) => {
    await page.setContent(
      `<style>${css}</style><button class="qlm-button" data-size="${size}" id="b" style="position:absolute;top:200px;left:200px">B</button>`,
    );
    const box = (await page.locator("#b").boundingBox())!;
    expect(box.height).toBe(height);
    const hit = (y: number) =>
      page.evaluate(([x, yy]) => document.elementFromPoint(x, yy)?.id ?? "", [box.x + box.width / 2, y]);
    expect([await hit(box.y - reach + 0.5), await hit(box.y + box.height + reach - 0.5)]).toEqual(["b", "b"]);
    expect([await hit(box.y - reach - 1), await hit(box.y + box.height + reach + 1)]).toEqual(["", ""]);
  });

  it("with reduced motion preferred, the spinner's turn and transitions take 1 ms", async () => {
    expect(await style(".qlm-spinner", "animation-duration")).toBe("0.7s");
    await page.emulateMedia({ reducedMotion: "reduce" });
    expect(await style(".qlm-spinner", "animation-duration")).toBe("0.001s");
    expect(await style("#primary", "transition-duration")).toBe("0.001s");
  });
});

describe("narrow windows", () => {
  // A collapsed sidebar with its drawer open, the content column and the task sheet's field grid.
  const shell = `<div class="ws collapsed menu-open"><aside class="ws-side"><nav class="ws-nav">
<button id="nav"><svg id="nav-icon" viewBox="0 0 24 24"></svg><span class="ws-label" id="label">Today</span></button></nav></aside>
<div class="ws-scrim" id="scrim"></div><main class="ws-main"><div class="ws-content" id="content"></div>
<div class="sheet-grid" id="grid"><div></div><div></div></div></main></div>`;

  it.each([
    [1200, "#label", "display", "none"],
    [860, "#label", "display", "block"], // shown (blockified as a flex item)
    [1200, "#scrim", "display", "none"],
    [860, "#scrim", "display", "block"],
    [860, "#scrim", "background-color", "rgba(0, 0, 0, 0.35)"],
    [1200, "#content", "padding-left", "28px"],
    [860, "#content", "padding-left", "16px"],
    [860, "#content", "padding-right", "16px"],
    // only the sides narrow: the content keeps its room above and below
    [860, "#content", "padding-top", "28px"],
    [860, "#content", "padding-bottom", "28px"],
    [561, "#grid", "grid-template-columns", 2],
    [560, "#grid", "grid-template-columns", 1],
  ] as const)("at %i px wide %s has %s %s", async (width, selector, property, expected) => {
    await page.setViewportSize({ width, height: 820 });
    await page.setContent(`<!doctype html><html><head><style>${css}</style></head><body>${shell}</body></html>`);
    const value = await style(selector, property);
    if (typeof expected === "number") expect(value.split(" ")).toHaveLength(expected);
    else expect(value).toBe(expected);
  });
});

describe("parts shown only on demand", () => {
  it("a row's hover-only button is invisible until the row is hovered or holds keyboard focus", async () => {
    await page.setContent(
      `<style>${css}</style><div class="task-list"><div class="task-row" id="row"><span class="task-title">Write</span>
<button class="row-hover-only" id="timer">Start</button></div></div><button id="elsewhere">x</button>`,
    );
    const opacity = () => style("#timer", "opacity");
    expect(await opacity()).toBe("0");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("timer");
    expect(await opacity()).toBe("1");
    await page.locator("#elsewhere").focus();
    expect(await opacity()).toBe("0");
    await page.hover("#row");
    expect(await opacity()).toBe("1");
  });

  it("a month report hides the labels of the 1st, 3rd, 5th ... day except under the pointer", async () => {
    const bars = [1, 2, 3, 4]
      .map((d) => `<div class="day-bar" id="d${d}"><div class="day-bar-track"><div class="day-bar-fill"></div></div><span class="day-bar-label">${d}</span></div>`)
      .join("");
    await page.setContent(`<style>${css}</style><div class="day-bars month">${bars}</div>`);
    const shown = () =>
      page.$$eval(".day-bar-label", (labels) => labels.map((l) => getComputedStyle(l).visibility === "visible"));
    expect(await shown()).toEqual([false, true, false, true]);
    await page.hover("#d3");
    expect(await shown()).toEqual([false, true, true, true]);
  });
});

describe("a modifier wins over the rule it modifies", () => {
  beforeEach(async () => {
    await setRoot("lagoon", "light");
  });

  it.each([
    // the plain class, then with its modifier: the modifier's values
    [`<button class="chip" id="base">A</button><button class="chip chip-sm" id="mod">A</button>`, "font-size", "14px", "13px"],
    [`<button class="chip" id="base">A</button><button class="chip chip-sm" id="mod">A</button>`, "padding", "6px 14px", "3px 10px"],
    [`<span class="field-label" id="base">A</span><span class="field-label small" id="mod">A</span>`, "font-size", "14px", "13px"],
  ])("%s: %s", async (markup, property, base, modified) => {
    await page.setContent(`<!doctype html><html data-theme="lagoon" data-mode="light"><head><style>${css}</style></head><body>${markup}</body></html>`);
    expect(await style("#base", property)).toBe(base);
    expect(await style("#mod", property)).toBe(modified);
  });

  it.each(["urgent", "high", "medium"])("the done button of a %s task turns the success colour under the pointer", async (priority) => {
    await page.setContent(
      `<!doctype html><html data-theme="lagoon" data-mode="light"><head><style>${css}</style></head><body>
<button class="task-check priority-${priority}" id="check" style="transition:none">o</button>
<span id="success" style="color: var(--qlm-success-fg)">s</span></body></html>`,
    );
    const success = await style("#success", "color");
    const ring = () => style("#check", "border-top-color");
    if (priority !== "medium") expect(await ring()).not.toBe(success);
    await page.hover("#check");
    expect(await ring()).toBe(success);
  });
});
