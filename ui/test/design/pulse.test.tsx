import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { INACTIVE_ATTRIBUTE, Pulse } from "../../src/design";
import { pulseStep } from "../../src/design/Pulse";

describe("the pulse's steps", () => {
  afterEach(() => {
    vi.useRealTimers();
    document.documentElement.removeAttribute(INACTIVE_ATTRIBUTE);
  });

  it.each([
    [0, 0],
    [199, 0],
    [200, 1],
    [1599, 7],
    [1600, 0],
    [Date.UTC(2026, 2, 4, 10) + 1401, 7],
  ])("at %i ms the ring is at step %i", (ms, step) => {
    expect(pulseStep(ms)).toBe(step);
  });

  it("turns the ring one step at each fifth of a second, wherever it mounted", () => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.UTC(2026, 2, 4, 10) + 1337);
    const { container } = render(<Pulse />);
    const dot = container.querySelector<HTMLElement>(".pulse")!;
    const read = () => [Date.now() % 200, Number(dot.style.getPropertyValue("--pulse-step"))];
    const seen = [read()];
    for (let i = 0; i < 9; i++) {
      act(() => vi.advanceTimersToNextTimer());
      seen.push(read());
    }
    const first = pulseStep(Date.UTC(2026, 2, 4, 10) + 1337);
    expect(seen).toEqual([[137, first], ...Array.from({ length: 9 }, (_, i) => [0, (first + i + 1) % 8])]);
  });

  it("stands still with no timer while the window is in the background, and steps again once it is not", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.UTC(2026, 2, 4, 10) + 1337);
    const { container } = render(<Pulse />);
    const dot = container.querySelector<HTMLElement>(".pulse")!;
    const step = () => Number(dot.style.getPropertyValue("--pulse-step"));
    expect(vi.getTimerCount()).toBe(1);

    await act(async () => document.documentElement.setAttribute(INACTIVE_ATTRIBUTE, ""));
    act(() => vi.advanceTimersToNextTimer());
    const still = step();
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.advanceTimersByTime(2000));
    expect(step()).toBe(still);

    await act(async () => document.documentElement.removeAttribute(INACTIVE_ATTRIBUTE));
    expect(vi.getTimerCount()).toBe(1);
    expect(step()).toBe(pulseStep(Date.now()));
  });
});
