import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { onWallClock, Pulse } from "../../src/design";
import { pulseStep } from "../../src/design/Pulse";
import { useNow } from "../../src/tasks/useNow";

const HOUR = Date.UTC(2026, 2, 4, 10);

describe("the wall clock's beat", () => {
  afterEach(() => vi.useRealTimers());

  it("calls every listener from one timer, and the clocks only when a second has turned", () => {
    vi.useFakeTimers();
    vi.setSystemTime(HOUR + 1337);
    const calls: string[] = [];
    const log = (name: string) => (ms: number) => calls.push(`${name} ${ms - HOUR}`);
    const stopSecond = onWallClock("second", log("second"));
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(1000);
    expect(calls).toEqual(["second 2000"]);

    // A beat listener brings the beat in, and the same timer serves both.
    const stopBeat = onWallClock("beat", log("beat"));
    const stopOther = onWallClock("second", log("other"));
    expect(vi.getTimerCount()).toBe(1);
    calls.length = 0;
    vi.advanceTimersByTime(1000);
    expect(calls).toEqual(["beat 2400", "beat 2600", "beat 2800", "beat 3000", "second 3000", "other 3000", "beat 3200"]);

    // Without a beat to keep, the clock wakes once a second again.
    stopBeat();
    calls.length = 0;
    vi.advanceTimersByTime(2000);
    expect(calls).toEqual(["second 4000", "other 4000", "second 5000", "other 5000"]);
    stopSecond();
    stopSecond();
    expect(vi.getTimerCount()).toBe(1);
    stopOther();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("turns the clocks and steps the ring in the same task", () => {
    vi.useFakeTimers();
    vi.setSystemTime(HOUR + 1337);
    function Clock() {
      return <span className="clock">{Math.floor(useNow(true))}</span>;
    }
    const { container } = render(
      <>
        <Pulse />
        <Clock />
      </>,
    );
    const read = () => [
      Number(container.querySelector<HTMLElement>(".pulse")!.style.getPropertyValue("--pulse-step")),
      Number(container.querySelector(".clock")!.textContent),
    ];
    const seen = [read()];
    // Read inside the timer's own turn, before anything else could run.
    for (let i = 0; i < 4; i++) act(() => void (vi.advanceTimersToNextTimer(), seen.push(read())));
    const second = Math.floor((HOUR + 1337) / 1000);
    expect(seen).toEqual([1337, 1400, 1600, 1800, 2000].map((ms) => [pulseStep(HOUR + ms), ms < 2000 ? second : second + 1]));
    expect(vi.getTimerCount()).toBe(1);
  });
});
