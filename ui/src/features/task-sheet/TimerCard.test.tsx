import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { taskRecord } from "../../../test/taskRecord.mjs";
import type { Task } from "../../types";
import { FileBadge } from "./FileBadge";
import { TimerCard } from "./TimerCard";

const now = new Date(2026, 2, 4, 10).getTime() / 1000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now * 1000);
});
afterEach(() => vi.useRealTimers());

describe("the timer card", () => {
  const tracked = "Time tracked";
  it.each<[string, Partial<Task>, string, string, string | undefined, [number, number] | undefined, string | undefined]>([
    // name, fields, caption, clock, planned text, bar [value, max], button
    ["never timed", {}, tracked, "0m", undefined, undefined, "Start"],
    ["an estimate of 0", { estimate_minutes: 0, tracked_seconds: 600 }, tracked, "10m", undefined, undefined, "Start"],
    ["within its estimate", { estimate_minutes: 90, tracked_seconds: 1800 }, tracked, "30m", "of 1h 30m planned", [1800, 5400], "Start"],
    ["past its estimate", { estimate_minutes: 15, tracked_seconds: 3600 }, tracked, "1h", "of 15m planned", [900, 900], "Start"],
    [
      "running",
      { estimate_minutes: 60, tracked_seconds: 60, timer_started_at: now - 65 },
      "Timer running",
      "2:05",
      "of 1h planned",
      // 125 s on the bar's steps of 6 s.
      [120, 3600],
      "Pause",
    ],
    ["done", { status: "done", tracked_seconds: 5430 }, tracked, "1h 30m", undefined, undefined, undefined],
  ])("%s", (_name, fields, caption, clock, planned, bar, button) => {
    render(<TimerCard task={taskRecord(1, fields)} actions={{ toggleTimer: vi.fn() }} />);
    const card = screen.getByRole("region", { name: "Timer" });
    expect(card.classList.contains("running")).toBe(fields.timer_started_at != null);
    expect(card.querySelector(".timer-card-text > .small")?.textContent).toBe(caption);
    expect(card.querySelector(".timer-value")?.textContent).toBe(clock);
    expect(screen.queryByText(/planned/)?.textContent).toBe(planned);
    const progress = screen.queryByRole("progressbar") as HTMLProgressElement | null;
    expect(progress && [progress.value, progress.max]).toEqual(bar ?? null);
    expect(screen.queryAllByRole("button").map((b) => b.textContent)).toEqual(button ? [button] : []);
  });
});

describe("a file badge", () => {
  it.each<[string, number | undefined, number, string, string, number]>([
    ["pdf", undefined, 40, "#d4493f", "PDF", 11.2],
    ["XLSX", 30, 30, "#1f8a4c", "XLSX", 7.2],
  ])("%s at %s px", (extension, size, side, fill, text, fontSize) => {
    const { container } = render(<FileBadge extension={extension} size={size} />);
    const svg = container.querySelector("svg.file-badge")!;
    expect([svg.getAttribute("width"), svg.getAttribute("height")]).toEqual([String(side), String(side)]);
    expect(svg.querySelector("rect")?.getAttribute("fill")).toBe(fill);
    const letters = svg.querySelector("text")!;
    expect(letters.textContent).toBe(text);
    expect(Number(letters.getAttribute("font-size"))).toBeCloseTo(fontSize);
  });
});
