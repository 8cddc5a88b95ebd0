// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { formatDate, formatShortDate, formatWhen } from "./dates";

// Under Europe/Berlin (test/setup.ts): clocks went forward on 30 March 2025 and back on 26 October 2025.
afterEach(() => vi.useRealTimers());

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) =>
  new Date(y, mo - 1, d, h, mi, s).getTime() / 1000;

function at(now: number) {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now * 1000);
}

describe("formatWhen", () => {
  it.each<[string, number, number | null, string]>([
    ["nothing", local(2026, 6, 10, 15), null, "Unknown date"],
    ["zero", local(2026, 6, 10, 15), 0, "Unknown date"],
    ["today's midnight", local(2026, 6, 10, 15), local(2026, 6, 10), "Today, 12:00 AM"],
    ["one second before it", local(2026, 6, 10, 15), local(2026, 6, 10) - 1, "Yesterday, 11:59 PM"],
    ["a later time", local(2026, 6, 10, 15), local(2026, 6, 12, 9, 5), "Today, 9:05 AM"],
    ["six days before midnight", local(2026, 6, 10, 15), local(2026, 6, 4), "Thursday"],
    ["one second earlier", local(2026, 6, 10, 15), local(2026, 6, 4) - 1, "Jun 3"],
    ["last year", local(2026, 6, 10, 15), local(2025, 3, 5, 12), "Mar 5, 2025"],
    // The day before was 23 hours long: its eve belongs to the day before yesterday.
    ["after the spring change, the eve of the short day", local(2025, 3, 31, 10), local(2025, 3, 29, 23, 30), "Saturday"],
    ["after the spring change, the short day", local(2025, 3, 31, 10), local(2025, 3, 30, 0, 30), "Yesterday, 12:30 AM"],
    // The day before was 25 hours long: its first hour is still yesterday.
    ["after the autumn change, the long day's first hour", local(2025, 10, 27, 10), local(2025, 10, 26, 0, 30), "Yesterday, 12:30 AM"],
    ["on the autumn change, its first hour", local(2025, 10, 26, 23), local(2025, 10, 26, 0, 30), "Today, 12:30 AM"],
  ])("reads %s", (_name, now, seconds, expected) => {
    at(now);
    expect(formatWhen(seconds)).toBe(expected);
  });
});

describe("formatShortDate", () => {
  it.each<[number | null, string]>([
    [0, "Unknown"],
    [null, "Unknown"],
    [local(2026, 3, 5, 18), "Mar 5"],
  ])("of %s reads %s", (seconds, expected) => {
    expect(formatShortDate(seconds)).toBe(expected);
  });
});

describe("formatDate", () => {
  // Formatters are kept by their options: each set, asked for in turn and again, reads as the
  // engine's own formatting does, the time zone included.
  const when = new Date(Date.UTC(2026, 2, 1, 23, 30));
  it.each<[string, Intl.DateTimeFormatOptions, string]>([
    ["day", { day: "numeric" }, "2"],
    ["month and day", { month: "short", day: "numeric" }, "Mar 2"],
    ["weekday", { weekday: "long" }, "Monday"],
    ["time", { hour: "numeric", minute: "2-digit" }, "12:30 AM"],
    ["time in UTC", { hour: "numeric", minute: "2-digit", timeZone: "UTC" }, "11:30 PM"],
    ["month and year", { month: "long", year: "numeric" }, "March 2026"],
  ])("%s", (_name, options, expected) => {
    for (let round = 0; round < 2; round++) {
      expect(formatDate(when, options)).toBe(expected);
      expect(formatDate(when, options)).toBe(when.toLocaleString(undefined, options));
    }
  });
});
