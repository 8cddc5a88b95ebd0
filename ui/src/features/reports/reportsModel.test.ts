// The report's period, name, figures and Markdown in Berlin time, where 30 March 2025 has 23 hours
// and 26 October 2025 has 25.
import { describe, expect, it } from "vitest";
import type { Report, Task, TimeSpan } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import {
  busiestDayText,
  periodLabel,
  reportFileName,
  reportMarkdown,
  reportPeriod,
  reportStats,
  reportTitle,
  type ReportKind,
} from "./reportsModel";

const HOUR = 3600;
const local = (y: number, m: number, d: number, h = 0, mi = 0) => new Date(y, m - 1, d, h, mi);
const at = (y: number, m: number, d: number, h = 0, mi = 0) => local(y, m, d, h, mi).getTime() / 1000;
const iso = (date: Date) => date.toISOString();

const span = (task_id: number, project: string, start: number, end: number): TimeSpan => ({
  task_id,
  title: `Task ${task_id}`,
  project,
  start,
  end,
});

function report(fields: Partial<Report> = {}): Report {
  return { from: 0, to: 0, done: [], added: 0, spans: [], overdue: [], ...fields };
}

/** The figures of `fields` over the period that holds `day`. */
function statsOf(kind: ReportKind, day: Date, fields: Partial<Report>) {
  const { start, end } = reportPeriod(kind, 0, day);
  return reportStats(report(fields), start, end, kind);
}

describe("reportPeriod", () => {
  it.each<[string, ReportKind, number, Date, Date, Date]>([
    ["a Wednesday's week", "week", 0, local(2025, 3, 5, 15), local(2025, 3, 3), local(2025, 3, 10)],
    ["a Sunday's week starts six days earlier", "week", 0, local(2025, 3, 9, 23, 59), local(2025, 3, 3), local(2025, 3, 10)],
    ["a Monday's week starts that day", "week", 0, local(2025, 3, 3, 0, 0), local(2025, 3, 3), local(2025, 3, 10)],
    ["two weeks back, across the new year", "week", -2, local(2026, 1, 7), local(2025, 12, 22), local(2025, 12, 29)],
    ["the week the clocks go forward", "week", 0, local(2025, 3, 26), local(2025, 3, 24), local(2025, 3, 31)],
    ["the week the clocks go back", "week", -1, local(2025, 10, 29), local(2025, 10, 20), local(2025, 10, 27)],
    ["a month", "month", 0, local(2025, 3, 31, 23), local(2025, 3, 1), local(2025, 4, 1)],
    ["31 January plus one month is February", "month", 1, local(2025, 1, 31, 12), local(2025, 2, 1), local(2025, 3, 1)],
    ["a month back across the new year", "month", -1, local(2025, 1, 31), local(2024, 12, 1), local(2025, 1, 1)],
    ["thirteen months back", "month", -13, local(2025, 3, 15), local(2024, 2, 1), local(2024, 3, 1)],
  ])("%s", (_name, kind, offset, today, start, end) => {
    const period = reportPeriod(kind, offset, today);
    expect([iso(period.start), iso(period.end)]).toEqual([iso(start), iso(end)]);
  });

  it.each([
    ["spring", local(2025, 3, 26), 167],
    ["autumn", local(2025, 10, 22), 169],
  ])("a week across the %s clock change lasts its real hours", (_season, today, hours) => {
    const { start, end } = reportPeriod("week", 0, today);
    expect((end.getTime() - start.getTime()) / 1000 / HOUR).toBe(hours);
  });
});

describe("periodLabel and the report's title", () => {
  it.each<[ReportKind, Date, string]>([
    ["week", local(2025, 3, 5), "Mar 3 – 9, 2025"],
    ["week", local(2025, 4, 2), "Mar 31 – Apr 6, 2025"],
    ["week", local(2025, 12, 31), "Dec 29 – Jan 4, 2026"],
    ["week", local(2025, 3, 26), "Mar 24 – 30, 2025"],
    ["month", local(2025, 3, 9), "March 2025"],
    ["month", local(2024, 12, 31), "December 2024"],
  ])("%s of %s: %s", (kind, today, label) => {
    const { start, end } = reportPeriod(kind, 0, today);
    expect(periodLabel(kind, start, end)).toBe(label);
    expect(reportTitle(kind, start, end)).toBe(`${kind === "week" ? "Week" : "Month"} of ${label}`);
  });
});

describe("reportStats", () => {
  it("names the days of a week and of a month", () => {
    const week = statsOf("week", local(2025, 3, 5), {});
    expect(week.days.map((d) => d.short)).toEqual(["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
    expect(week.days.map((d) => d.long)).toEqual([
      "Monday, Mar 3",
      "Tuesday, Mar 4",
      "Wednesday, Mar 5",
      "Thursday, Mar 6",
      "Friday, Mar 7",
      "Saturday, Mar 8",
      "Sunday, Mar 9",
    ]);
    const february = statsOf("month", local(2024, 2, 10), {});
    expect(february.days.map((d) => d.short)).toEqual(Array.from({ length: 29 }, (_, i) => String(i + 1)));
    expect(february.days[28]).toMatchObject({ long: "Thursday, Feb 29", start: at(2024, 2, 29) });
  });

  it.each<[string, ReportKind, Date, TimeSpan[], Record<string, number>, number]>([
    [
      "a span over midnight is split between its two days",
      "week",
      local(2025, 3, 5),
      [span(1, "A", at(2025, 3, 4, 23), at(2025, 3, 5, 1))],
      { "Tuesday, Mar 4": HOUR, "Wednesday, Mar 5": HOUR },
      2 * HOUR,
    ],
    [
      // 26 October has 25 hours: its last hour lies beyond its 24-hour window.
      "the last hour of the day the clocks go back counts in no day",
      "week",
      local(2025, 10, 22),
      [span(1, "A", at(2025, 10, 26, 22), at(2025, 10, 26, 23)), span(1, "A", at(2025, 10, 26, 23), at(2025, 10, 27))],
      { "Sunday, Oct 26": HOUR },
      2 * HOUR,
    ],
    [
      // 30 March has 23 hours: its 24-hour window reaches into the first hour of the 31st.
      "the first hour after the day the clocks go forward counts for both days",
      "month",
      local(2025, 3, 10),
      [span(1, "A", at(2025, 3, 31), at(2025, 3, 31, 1))],
      { "Sunday, Mar 30": HOUR, "Monday, Mar 31": HOUR },
      HOUR,
    ],
  ])("%s", (_name, kind, day, spans, perDay, total) => {
    const stats = statsOf(kind, day, { spans });
    const tracked = Object.fromEntries(stats.days.filter((d) => d.seconds > 0).map((d) => [d.long, d.seconds]));
    expect(tracked).toEqual(perDay);
    expect(stats.total).toBe(total);
    expect(stats.projects).toEqual([{ name: "A", seconds: total }]);
  });

  it("orders projects by time, equal sums in the order of their first spans", () => {
    const day = at(2025, 3, 4);
    const stats = statsOf("week", local(2025, 3, 5), {
      spans: [
        span(1, "Beta", day + 8 * HOUR, day + 9 * HOUR),
        span(2, "", day + 9 * HOUR, day + 10 * HOUR),
        span(3, "Alpha", day + 10 * HOUR, day + 11 * HOUR),
        span(4, "Gamma", day + 11 * HOUR, day + 13 * HOUR),
      ],
    });
    expect(stats.projects).toEqual([
      { name: "Gamma", seconds: 2 * HOUR },
      { name: "Beta", seconds: HOUR },
      { name: "No project", seconds: HOUR },
      { name: "Alpha", seconds: HOUR },
    ]);
  });

  it.each<[string, ReportKind, TimeSpan[], string | undefined, number | undefined]>([
    ["no time: no busiest day", "week", [], undefined, undefined],
    [
      "a week: the first of two equal days, as its weekday",
      "week",
      [span(1, "", at(2025, 3, 4, 9), at(2025, 3, 4, 10)), span(1, "", at(2025, 3, 6, 9), at(2025, 3, 6, 10))],
      "Tuesday",
      HOUR,
    ],
    [
      "a month: the day with the most, as month and day",
      "month",
      [span(1, "", at(2025, 3, 4, 9), at(2025, 3, 4, 10)), span(2, "", at(2025, 3, 20, 9), at(2025, 3, 20, 12))],
      "Mar 20",
      3 * HOUR,
    ],
  ])("busiest day, %s", (_name, kind, spans, text, seconds) => {
    const stats = statsOf(kind, local(2025, 3, 5), { spans });
    expect(stats.busiest && busiestDayText(kind, stats.busiest)).toBe(text);
    expect(stats.busiest?.seconds).toBe(seconds);
  });

  it("groups done tasks by project in the done list's order, and sums time per task", () => {
    const done = [
      taskRecord(1, { title: "One", project: "Site" }),
      taskRecord(2, { title: "Two" }),
      taskRecord(3, { title: "Three", project: "Site" }),
    ];
    const day = at(2025, 3, 4);
    const stats = statsOf("week", local(2025, 3, 5), {
      done,
      spans: [
        span(3, "Site", day, day + HOUR),
        span(1, "Site", day + HOUR, day + 2 * HOUR),
        span(3, "Site", day + 5 * HOUR, day + 6 * HOUR),
      ],
    });
    expect(stats.done.map((g) => [g.project, g.tasks.map((t) => t.title)])).toEqual([
      ["Site", ["One", "Three"]],
      ["No project", ["Two"]],
    ]);
    expect([...stats.perTask]).toEqual([
      [3, 2 * HOUR],
      [1, HOUR],
    ]);
  });
});

describe("reportMarkdown", () => {
  const start = local(2025, 3, 3);
  const end = local(2025, 3, 10);
  const title = reportTitle("week", start, end);
  const markdown = (fields: Partial<Report>) =>
    reportMarkdown(title, report(fields), reportStats(report(fields), start, end, "week"));
  const task = (id: number, title: string, fields: Partial<Task> = {}) => taskRecord(id, { title, ...fields });
  const day = at(2025, 3, 4);

  it("writes every section", () => {
    const text = markdown({
      added: 4,
      done: [
        task(1, "Send plans", { project: "Hillside" }),
        task(2, "Renew domain"),
        task(3, "Call Dana", { project: "Hillside" }),
      ],
      spans: [
        span(1, "Hillside", day, day + 5400),
        span(9, "", day + 2 * HOUR, day + 3 * HOUR),
        span(3, "Hillside", day + 4 * HOUR, day + 5 * HOUR),
      ],
      overdue: [task(4, "Pay invoice", { project: "Billing" }), task(5, "Water plants")],
    });
    expect(text).toBe(
      [
        "# Week of Mar 3 – 9, 2025",
        "",
        "**Done:** 3 · **Time tracked:** 3h 30m · **Added:** 4",
        "",
        "## Time by project",
        "",
        "- Hillside: 2h 30m",
        "- No project: 1h",
        "",
        "## Done",
        "",
        "### Hillside",
        "",
        "- Send plans (1h 30m)",
        "- Call Dana (1h)",
        "",
        "### No project",
        "",
        "- Renew domain",
        "",
        "## Still open and overdue",
        "",
        "- Pay invoice (Billing)",
        "- Water plants",
        "",
      ].join("\n"),
    );
  });

  it.each<[string, Partial<Report>, string]>([
    ["an empty period: the figures alone", {}, "# Week of Mar 3 – 9, 2025\n\n**Done:** 0 · **Time tracked:** 0m · **Added:** 0\n"],
    [
      "done without tracked time: no durations and no time section",
      { done: [task(1, "Tidy desk")] },
      "# Week of Mar 3 – 9, 2025\n\n**Done:** 1 · **Time tracked:** 0m · **Added:** 0\n\n## Done\n\n### No project\n\n- Tidy desk\n",
    ],
    [
      "time without done tasks",
      { spans: [span(1, "Site", day, day + 45 * 60)] },
      "# Week of Mar 3 – 9, 2025\n\n**Done:** 0 · **Time tracked:** 45m · **Added:** 0\n\n## Time by project\n\n- Site: 45m\n",
    ],
  ])("%s", (_name, fields, expected) => {
    expect(markdown(fields)).toBe(expected);
  });
});

describe("reportFileName", () => {
  it.each([
    // Berlin is ahead of UTC, where the local midnight that starts a period is still the day before.
    ["a winter week", reportPeriod("week", 0, local(2025, 3, 5)).start, "Report 2025-03-03.md"],
    ["a summer week", reportPeriod("week", 0, local(2025, 6, 4)).start, "Report 2025-06-02.md"],
    ["a month", reportPeriod("month", 0, local(2025, 1, 15)).start, "Report 2025-01-01.md"],
  ])("%s: %s", (_name, start, name) => {
    expect(reportFileName(start)).toBe(name);
  });
});
