import { afterEach, describe, expect, it } from "vitest";
import { nextFromToasts } from "../../src/design/toastsTab";
import { TOAST_MIN_WIDTH, toastCorner, toastPlace, toastsWidth } from "../../src/design/toastPlace";

describe("where the toasts stand", () => {
  // The window's widths: the first size, the narrowest the window takes, and a browser's narrow page.
  it.each([
    ["no overlay", 1200, null, { inset: 0, room: 1200 }, 380],
    ["the task sheet at 1200 px: left of it", 1200, { left: 700, right: 1200 }, { inset: 500, room: 700 }, 380],
    ["the task sheet at 860 px: left of it, narrower", 860, { left: 360, right: 860 }, { inset: 500, room: 360 }, 328],
    ["the assistant's sheet at 860 px: left of it", 860, { left: 380, right: 860 }, { inset: 480, room: 380 }, 348],
    ["a sheet as wide as a narrow page: under it", 480, { left: 0, right: 480 }, { under: true }, 380],
    ["a sheet that leaves a toast too little room: under it", 800, { left: 800 - 500, right: 800 }, { under: true }, 380],
    ["a dialog at 1200 px: right of it, narrower", 1200, { left: 360, right: 840 }, { inset: 0, room: 360 }, 328],
    ["a dialog at 860 px: under it", 860, { left: 190, right: 670 }, { under: true }, 380],
    ["a bottom sheet: under it", 1200, { left: 0, right: 1200 }, { under: true }, 380],
    ["no overlay on a page narrower than a toast", 360, null, { inset: 0, room: 360 }, 328],
  ])("%s", (_name, width, overlay, place, across) => {
    expect(toastPlace(width, overlay)).toEqual(place);
    expect(toastsWidth(width, toastPlace(width, overlay))).toBe(across);
  });

  it("takes a side that leaves exactly the least width", () => {
    const left = TOAST_MIN_WIDTH + 32;
    expect(toastPlace(left + 500, { left, right: left + 500 })).toEqual({ inset: 500, room: left });
    expect(toastPlace(left - 1 + 500, { left: left - 1, right: left - 1 + 500 })).toEqual({ under: true });
  });
});

describe("the corner the toasts stand at", () => {
  // Toasts 100 px high at the lower right of a window 860 by 620: from 464 to 844 across, 504 to 604 down.
  const across = { left: 464, right: 844 };
  it.each([
    ["nothing holds focus", 100, null, "bottom"],
    ["focus above them", 100, { left: 70, right: 790, top: 400, bottom: 450 }, "bottom"],
    ["focus on a control they would cover", 100, { left: 70, right: 790, top: 560, bottom: 600 }, "top"],
    ["focus at the bottom, left of them", 100, { left: 70, right: 400, top: 560, bottom: 600 }, "bottom"],
    ["focus just touching their top edge", 100, { left: 70, right: 790, top: 460, bottom: 504 }, "bottom"],
    ["no toasts", 0, { left: 70, right: 790, top: 560, bottom: 600 }, "bottom"],
  ])("%s", (_name, tall, focus, corner) => {
    expect(toastCorner(620, across, tall, focus)).toBe(corner);
  });
});

describe("Tab and Shift+Tab out of the toasts", () => {
  afterEach(() => document.body.replaceChildren());

  // The page (inert behind an open sheet, or not), the sheet, and the toasts last, as the page lays them out.
  function page({ sheet }: { sheet: boolean }) {
    document.body.innerHTML = `
      <div id="root" ${sheet ? "inert" : ""}><button>Today</button><input aria-label="New task"></div>
      ${sheet ? '<div><span data-base-ui-focus-guard tabindex="0"></span><div class="qlm-sheet"><button>Close</button><textarea aria-label="Notes"></textarea><input aria-label="Add an update"></div><span data-base-ui-focus-guard tabindex="0"></span></div>' : ""}
      <div class="qlm-toast-viewport" tabindex="-1">
        <div class="qlm-toast" tabindex="0"><button>Undo</button><button aria-label="Dismiss"></button></div>
        <div class="qlm-toast" tabindex="0"><button aria-label="Dismiss"></button></div>
      </div>`;
    const viewport = document.querySelector<HTMLElement>(".qlm-toast-viewport")!;
    const [first, , , , last] = viewport.querySelectorAll<HTMLElement>("[tabindex='0'], button");
    return { viewport, first, last, named: (name: string) => document.querySelector<HTMLElement>(`[aria-label="${name}"]`)! };
  }

  it.each([
    ["Shift+Tab from the first, with the sheet open: its last control", true, true, "Add an update"],
    ["Tab from the last, with the sheet open: its first control", true, false, "Close"],
    ["Shift+Tab from the first, without an overlay: the page's last control", false, true, "New task"],
    ["Tab from the last, without an overlay: the page's first control", false, false, "Today"],
  ])("where the user was cannot take focus: %s", (_name, sheet, back, to) => {
    const { viewport, first, last } = page({ sheet });
    const next = nextFromToasts(viewport, back ? first : last, back, null);
    expect(next?.getAttribute("aria-label") ?? next?.textContent).toBe(to);
  });

  it("goes back where the user was, by either key", () => {
    const { viewport, first, last, named } = page({ sheet: true });
    expect(nextFromToasts(viewport, first, true, named("Notes"))).toBe(named("Notes"));
    expect(nextFromToasts(viewport, last, false, named("Notes"))).toBe(named("Notes"));
    // Behind the open sheet the page is no place to go back to.
    expect(nextFromToasts(viewport, first, true, named("New task"))).toBe(named("Add an update"));
  });

  it("moves from control to control among the toasts themselves", () => {
    const { viewport, first, last, named } = page({ sheet: true });
    const stops = [...viewport.querySelectorAll<HTMLElement>("[tabindex='0'], button")];
    expect(nextFromToasts(viewport, first, false, named("Notes"))).toBe(stops[1]);
    expect(nextFromToasts(viewport, last, true, named("Notes"))).toBe(stops[3]);
    // Focus elsewhere is not the toasts' to move.
    expect(nextFromToasts(viewport, named("Notes"), false, null)).toBeNull();
  });
});
