// What the Reports view derives from a period's report: the period itself, its name, the figures
// summed from the tracked spans, and the Markdown the report is copied and saved as. Pure functions
// of their arguments and the local time zone.
import { formatDate, localMidnight } from "../../dates";
import { formatDuration, toDateInput } from "../../tasks";
import type { Report, Task } from "../../types";

export type ReportKind = "week" | "month";

export interface ReportPeriod {
  /** Local midnight of the period's first day. */
  start: Date;
  /** Local midnight of the day after the period's last; excluded. */
  end: Date;
}

export interface ReportDay {
  /** Local midnight, in Unix seconds. */
  start: number;
  /** "Mon" in a week, the day of the month ("3") in a month. */
  short: string;
  /** "Monday, Mar 3". */
  long: string;
  seconds: number;
}

export interface ProjectTime {
  /** The project's name; "No project" for the spans without one. */
  name: string;
  seconds: number;
}

export interface DoneGroup {
  /** The project's name; "No project" for the tasks without one. */
  project: string;
  tasks: Task[];
}

export interface ReportStats {
  days: ReportDay[];
  total: number;
  /** Largest first; equal sums in the order their projects first come among the spans. */
  projects: ProjectTime[];
  /** The first of the days with the most tracked time; none while no day has any. */
  busiest: ReportDay | undefined;
  /** Tracked seconds in the period per task id. */
  perTask: Map<number, number>;
  /** The done tasks by project, groups in the order their projects first come in the done list. */
  done: DoneGroup[];
}

export const NO_PROJECT = "No project";

/** A day's window for its tracked time: a fixed 24 hours from its local midnight. */
const DAY_WINDOW = 86_400;

const seconds = (date: Date) => Math.floor(date.getTime() / 1000);
const projectName = (project: string) => (project === "" ? NO_PROJECT : project);

/**
 * The week (Monday to Sunday) or calendar month `offset` periods away from the one holding `today`
 * (0 the current one, -1 the one before), on the local calendar.
 */
export function reportPeriod(kind: ReportKind, offset: number, today: Date = new Date()): ReportPeriod {
  if (kind === "month") {
    // The day is always the 1st, so moving by months never runs over into the month after.
    return {
      start: new Date(today.getFullYear(), today.getMonth() + offset, 1),
      end: new Date(today.getFullYear(), today.getMonth() + offset + 1, 1),
    };
  }
  const monday = (today.getDay() + 6) % 7;
  const start = localMidnight(today, offset * 7 - monday);
  return { start: new Date(start), end: new Date(localMidnight(new Date(start), 7)) };
}

/** Whether two periods cover the same days. */
export function samePeriod(a: ReportPeriod, b: ReportPeriod): boolean {
  return a.start.getTime() === b.start.getTime() && a.end.getTime() === b.end.getTime();
}

/** "March 2025"; a week "Mar 3 – 9, 2025", or "Mar 31 – Apr 6, 2025" across two months. */
export function periodLabel(kind: ReportKind, start: Date, end: Date): string {
  if (kind === "month") return formatDate(start, { month: "long", year: "numeric" });
  const last = new Date(localMidnight(end, -1));
  const sameMonth = last.getMonth() === start.getMonth() && last.getFullYear() === start.getFullYear();
  const first = formatDate(start, { month: "short", day: "numeric" });
  const lastText = formatDate(last, sameMonth ? { day: "numeric" } : { month: "short", day: "numeric" });
  return `${first} – ${lastText}, ${last.getFullYear()}`;
}

/** "Week of Mar 3 – 9, 2025", "Month of March 2025": the heading of the copied and saved text. */
export function reportTitle(kind: ReportKind, start: Date, end: Date): string {
  return `${kind === "week" ? "Week" : "Month"} of ${periodLabel(kind, start, end)}`;
}

/** The local days of the period, each with the time tracked in its 24 hours. */
function periodDays(report: Report, start: Date, end: Date, kind: ReportKind): ReportDay[] {
  const days: ReportDay[] = [];
  for (let i = 0; localMidnight(start, i) < end.getTime(); i++) {
    const date = new Date(localMidnight(start, i));
    const from = seconds(date);
    const to = from + DAY_WINDOW;
    let tracked = 0;
    for (const span of report.spans) tracked += Math.max(0, Math.min(span.end, to) - Math.max(span.start, from));
    days.push({
      start: from,
      short: kind === "week" ? formatDate(date, { weekday: "short" }) : String(date.getDate()),
      long: formatDate(date, { weekday: "long", month: "short", day: "numeric" }),
      seconds: tracked,
    });
  }
  return days;
}

/** Sums of `amount` per key, keys in the order they first come. */
function sumsBy<T, K>(items: readonly T[], key: (item: T) => K, amount: (item: T) => number): Map<K, number> {
  const sums = new Map<K, number>();
  for (const item of items) sums.set(key(item), (sums.get(key(item)) ?? 0) + amount(item));
  return sums;
}

/** The figures of a report over the period from `start` to `end`. */
export function reportStats(report: Report, start: Date, end: Date, kind: ReportKind): ReportStats {
  const length = (span: Report["spans"][number]) => span.end - span.start;
  const days = periodDays(report, start, end, kind);
  const total = report.spans.reduce((sum, span) => sum + length(span), 0);
  // Array sort is stable, so equal sums keep the order of their first spans.
  const projects = [...sumsBy(report.spans, (span) => projectName(span.project), length)]
    .map(([name, sum]) => ({ name, seconds: sum }))
    .sort((a, b) => b.seconds - a.seconds);
  const busiest = days.reduce<ReportDay | undefined>(
    (best, day) => (day.seconds > (best?.seconds ?? 0) ? day : best),
    undefined,
  );
  const groups = new Map<string, Task[]>();
  for (const task of report.done) {
    const name = projectName(task.project);
    groups.set(name, [...(groups.get(name) ?? []), task]);
  }
  return {
    days,
    total,
    projects,
    busiest,
    perTask: sumsBy(report.spans, (span) => span.task_id, length),
    done: [...groups].map(([project, tasks]) => ({ project, tasks })),
  };
}

/**
 * The busiest day as its key figure shows it: in a week the weekday ("Monday"), in a month the
 * month and day ("Mar 3"); the whole long label when it lacks the expected parts.
 */
export function busiestDayText(kind: ReportKind, day: ReportDay): string {
  const label = day.long;
  if (kind === "week") return label.split(",")[0];
  const parts = label.split(", ");
  return parts.length > 1 ? parts[1] : label;
}

/** The report as Markdown, ending with one line break. */
export function reportMarkdown(title: string, report: Report, stats: ReportStats): string {
  const lines = [
    `# ${title}`,
    "",
    `**Done:** ${report.done.length} · **Time tracked:** ${formatDuration(stats.total)} · **Added:** ${report.added}`,
    "",
  ];
  if (stats.projects.length > 0) {
    lines.push("## Time by project", "");
    for (const project of stats.projects) lines.push(`- ${project.name}: ${formatDuration(project.seconds)}`);
    lines.push("");
  }
  if (report.done.length > 0) {
    lines.push("## Done", "");
    for (const group of stats.done) {
      lines.push(`### ${group.project}`, "");
      for (const task of group.tasks) {
        const tracked = stats.perTask.get(task.id) ?? 0;
        lines.push(`- ${task.title}${tracked > 0 ? ` (${formatDuration(tracked)})` : ""}`);
      }
      lines.push("");
    }
  }
  if (report.overdue.length > 0) {
    lines.push("## Still open and overdue", "");
    for (const task of report.overdue) lines.push(`- ${task.title}${task.project !== "" ? ` (${task.project})` : ""}`);
    lines.push("");
  }
  return lines.join("\n");
}

/** "Report 2025-03-03.md": the period start's local date, the first day the report covers. */
export function reportFileName(start: Date): string {
  return `Report ${toDateInput(start.getTime() / 1000)}.md`;
}
