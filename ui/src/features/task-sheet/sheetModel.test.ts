// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { taskRecord } from "../../../test/taskRecord.mjs";
import { toEstimateInput } from "../../tasks";
import type { Task } from "../../types";
import {
  attachPicked,
  estimateOptions,
  fileBadgeLook,
  fileExtension,
  inOneHour,
  plannedSeconds,
  reminderHint,
  sheetEstimateOptions,
  tomorrowAtNine,
} from "./sheetModel";

const GREY = "#6b6f76";

describe("file badges", () => {
  it.each<[string, string, string, string, number]>([
    // name, extension, letters, colour, font factor
    ["site-survey.pdf", "pdf", "PDF", "#d4493f", 0.28],
    ["Quote.DOCX", "DOCX", "DOCX", "#2f6fd6", 0.24],
    ["drainage-estimate-v3.xlsx", "xlsx", "XLSX", "#1f8a4c", 0.24],
    ["IMG_0042.HEIC", "HEIC", "HEIC", "#8a52c9", 0.24],
    ["walkthrough.mov", "mov", "MOV", "#c2417a", 0.28],
    ["site.dwg", "dwg", "DWG", "#0f8c8c", 0.28],
    ["photos.zip", "zip", "ZIP", "#8d7a4a", 0.28],
    // Only the part after the last dot counts.
    ["backup.tar.gz", "gz", "GZ", GREY, 0.28],
    // A name without a dot is its own extension.
    ["README", "README", "READ", GREY, 0.24],
    [".env", "env", "ENV", GREY, 0.28],
    // Nothing after the dot: the badge reads FILE.
    ["draft.", "", "FILE", GREY, 0.24],
    // Names of the table object's own prototype are no colours.
    ["odd.constructor", "constructor", "CONS", GREY, 0.24],
    ["odd.__proto__", "__proto__", "__PR", GREY, 0.24],
    // Cut by characters, not by UTF-16 units.
    ["plan.𝒳𝒴𝒵𝒲𝒱", "𝒳𝒴𝒵𝒲𝒱", "𝒳𝒴𝒵𝒲", GREY, 0.24],
  ])("%s: %s reads %s on %s", (name, extension, text, colour, factor) => {
    expect(fileExtension(name)).toBe(extension);
    const look = fileBadgeLook(extension, 30);
    expect({ text: look.text, colour: look.colour }).toEqual({ text, colour });
    expect(look.fontSize).toBeCloseTo(30 * factor);
  });
});

describe("estimate options", () => {
  const standard = sheetEstimateOptions.map((o) => o.value);

  it.each<[number | null, string, { value: string; label: string } | undefined]>([
    [null, "none", undefined],
    [90, "90", undefined],
    [480, "480", undefined],
    [25, "25", { value: "25", label: "25m" }],
    [75, "75", { value: "75", label: "1h 15m" }],
    [600, "600", { value: "600", label: "10h" }],
    // A stored 0 is an estimate the list does not hold.
    [0, "0", { value: "0", label: "0m" }],
  ])("a stored %s selects %s", (stored, selected, extra) => {
    const options = estimateOptions(stored);
    expect(options.slice(0, standard.length).map((o) => o.value)).toEqual(standard);
    expect(options[standard.length]).toEqual(extra);
    expect(options.length).toBe(standard.length + (extra ? 1 : 0));
    expect(options.map((o) => o.value)).toContain(selected);
    expect(toEstimateInput(stored)).toBe(selected);
  });

  it.each<[number | null, number]>([
    [null, 0],
    [0, 0],
    [-5, 0],
    [90, 5400],
  ])("an estimate of %s plans %i seconds", (stored, seconds) => {
    expect(plannedSeconds({ estimate_minutes: stored })).toBe(seconds);
  });
});

describe("reminder chips and hints", () => {
  // Berlin time: the clocks go forward on 30 March 2025 and back on 26 October 2025.
  const local = (y: number, m: number, d: number, h: number, mi = 0, s = 0) => new Date(y, m - 1, d, h, mi, s).getTime() / 1000;
  const utc = (y: number, m: number, d: number, h: number) => Date.UTC(y, m - 1, d, h) / 1000;

  it.each<[string, number, number]>([
    ["the eve of the spring change", local(2025, 3, 29, 22), utc(2025, 3, 30, 7)],
    ["the eve of the autumn change", local(2025, 10, 25, 23, 59), utc(2025, 10, 26, 8)],
    ["the spring change itself", local(2025, 3, 30, 4), utc(2025, 3, 31, 7)],
    ["midnight", local(2026, 3, 4, 0), utc(2026, 3, 5, 8)],
    ["before nine", local(2026, 3, 4, 8, 59), utc(2026, 3, 5, 8)],
    ["new year's eve", local(2025, 12, 31, 18), utc(2026, 1, 1, 8)],
  ])("Tomorrow 9 AM on %s is nine o'clock the next day", (_when, now, expected) => {
    expect(tomorrowAtNine(now + 0.25)).toBe(expected);
  });

  it("In 1 hour counts from the current whole second", () => {
    expect(inOneHour(local(2026, 3, 4, 10, 15, 30) + 0.9)).toBe(local(2026, 3, 4, 11, 15, 30));
  });

  it.each<[string, number | null, string | undefined]>([
    ["no reminder", null, undefined],
    ["a reminder a second ago", 999, "gone-off"],
    ["a reminder now", 1000, "armed"],
    ["a reminder ahead", 4600, "armed"],
  ])("%s", (_name, remindAt, hint) => {
    expect(reminderHint(remindAt, 1000)).toBe(hint);
  });
});

describe("the attach loop", () => {
  const withFiles = (paths: string[]): Task =>
    taskRecord(7, { files: paths.map((path, i) => ({ id: i + 1, path, name: path, added_at: 0, exists: true })) });

  const three = async () => ["/a.pdf", "/b.pdf", "/c.pdf"];
  // name, the dialog, the path refused, the paths tried, answers put, the failure shown
  it.each<[string, () => Promise<string[]>, string | undefined, string[], number, unknown]>([
    ["three paths, the second refused", three, "/b.pdf", ["/a.pdf", "/b.pdf"], 1, "database is locked"],
    ["three paths", three, undefined, ["/a.pdf", "/b.pdf", "/c.pdf"], 3, undefined],
    ["a cancelled dialog", async () => [], undefined, [], 0, undefined],
    ["a failing dialog", () => Promise.reject(new Error("no dialog")), undefined, [], 0, new Error("no dialog")],
  ])("%s", async (_name, pick, refused, tried, puts, error) => {
    const attached: string[] = [];
    const commands = {
      attachFile: vi.fn(async (_id: number, path: string) => {
        if (path === refused) throw "database is locked";
        attached.push(path);
        return withFiles(attached);
      }),
    };
    const put = vi.fn();
    const onError = vi.fn();
    const busy: boolean[] = [];
    await attachPicked(7, { pick, commands, put, onError, setBusy: (b) => busy.push(b) });

    expect(commands.attachFile.mock.calls).toEqual(tried.map((path) => [7, path]));
    expect(put).toHaveBeenCalledTimes(puts);
    if (puts > 0) expect(put.mock.lastCall?.[0].files.map((f: { path: string }) => f.path)).toEqual(attached);
    expect(onError.mock.calls).toEqual(error === undefined ? [] : [[error]]);
    expect(busy).toEqual([true, false]);
  });
});
