import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TimerBar, clockStep } from "./TimerBar";

const HOUR = 3600;

describe("the timer bar", () => {
  it.each([
    ["the clock's one step", 6, 12, HOUR, true],
    ["a step of a short estimate", 0.5, 1, 300, true],
    ["two steps at once", 6, 18, HOUR, false],
    ["no move", 6, 6, HOUR, false],
    ["back (time taken off)", 12, 6, HOUR, false],
    ["a jump from nothing", 0, 1800, HOUR, false],
  ])("%s: a clock step %s", (_, from, to, estimate, step) => {
    expect(clockStep(from, to, estimate)).toBe(step);
  });

  it("moves without its transition only on the clock's steps", () => {
    const bar = (tracked: number, estimateSeconds = HOUR) => (
      <TimerBar tracked={tracked} estimateSeconds={estimateSeconds} aria-label="Tracked" />
    );
    const { getByLabelText, rerender } = render(bar(600));
    const progress = getByLabelText("Tracked");
    const seen = (tracked: number, estimateSeconds?: number) => {
      rerender(bar(tracked, estimateSeconds));
      return [Number(progress.getAttribute("value")), progress.classList.contains("stepped")];
    };
    expect(progress.classList.contains("stepped")).toBe(false);
    expect([seen(601), seen(606), seen(607), seen(612), seen(1200), seen(1206), seen(1206, 2 * HOUR)]).toEqual([
      [600, false],
      [606, true],
      [606, true],
      [612, true],
      [1200, false],
      [1206, true],
      [1200, false],
    ]);
  });
});
