// The page's one vocabulary for tasks and routines: labels and tones of the value sets, the wording
// of days, times, durations, due days and reminders, the date-input conversions, the order of task
// lists and the rule of the Today list. Pure functions and constant tables; every view uses these
// and none restates them.
import type { ChipTone } from "../design";
import { formatDate, formatShortDate, formatTimeOfDay, localMidnight } from "../dates";
import { buckets, priorities, taskStatuses } from "../records";
import type { Bucket, Priority, Task, TaskStatus } from "../types";

export interface StatusOption {
  value: TaskStatus;
  label: string;
  tone: ChipTone;
}

export interface PriorityOption {
  value: Priority;
  label: string;
  tone: ChipTone;
}

export interface BucketOption {
  value: Bucket;
  label: string;
}

// Each value set's values in the order of records.ts; a value missing here does not compile.
const statusLooks: Readonly<Record<TaskStatus, Omit<StatusOption, "value">>> = {
  todo: { label: "To do", tone: "neutral" },
  in_progress: { label: "In progress", tone: "accent" },
  waiting: { label: "Waiting", tone: "warning" },
  done: { label: "Done", tone: "success" },
};

const priorityLooks: Readonly<Record<Priority, Omit<PriorityOption, "value">>> = {
  low: { label: "Low", tone: "neutral" },
  normal: { label: "Normal", tone: "info" },
  high: { label: "High", tone: "warning" },
  urgent: { label: "Urgent", tone: "danger" },
};

const bucketLabels: Readonly<Record<Bucket, string>> = {
  today: "Today",
  this_week: "This week",
  next_week: "Next week",
  backlog: "Backlog",
};

/** In the order of the sheet's status pills and the Board's columns. */
export const statusOptions: readonly StatusOption[] = taskStatuses.map((value) => ({ value, ...statusLooks[value] }));

/** In the order of every priority select. */
export const priorityOptions: readonly PriorityOption[] = priorities.map((value) => ({ value, ...priorityLooks[value] }));

/** In the order of the sheet's "When" select and the Board's bucket chips. */
export const bucketOptions: readonly BucketOption[] = buckets.map((value) => ({ value, label: bucketLabels[value] }));

/** Indexed by a routine's weekday number, 0 = Sunday. */
export const weekdayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"] as const;

/** Lower comes first. */
export const priorityRank: Readonly<Record<Priority, number>> = { urgent: 0, high: 1, normal: 2, low: 3 };

/** A status outside the table reads as "To do". */
export function statusInfo(status: string): StatusOption {
  return statusOptions.find((o) => o.value === status) ?? statusOptions[0];
}

/** A priority outside the table reads as "Normal". */
export function priorityInfo(priority: string): PriorityOption {
  return priorityOptions.find((o) => o.value === priority) ?? priorityOptions[1];
}

/** A bucket outside the table shows its raw value. */
export function bucketLabel(bucket: string): string {
  return bucketOptions.find((o) => o.value === bucket)?.label ?? bucket;
}

/** "Every day", "Weekdays", "Weekends", else the short names Monday first ("Mon, Wed, Sun"). */
export function describeDays(days: readonly number[]): string {
  const sorted = [...days].sort((a, b) => a - b);
  const key = sorted.join(",");
  if (key === "0,1,2,3,4,5,6") return "Every day";
  if (key === "1,2,3,4,5") return "Weekdays";
  if (key === "0,6") return "Weekends";
  const mondayFirst = (day: number) => (day + 6) % 7;
  return sorted
    .sort((a, b) => mondayFirst(a) - mondayFirst(b))
    .map((day) => weekdayNames[day])
    .join(", ");
}

/** A minute of the day (0 to 1439) as a time of day in the locale: 540 reads "9:00 AM" in en-US. */
export function formatMinuteOfDay(minute: number): string {
  // Formatted on a UTC day, which has no clock change: a routine at 2:30 still reads 2:30 on the day
  // the local clocks skip that hour.
  const at = new Date(Date.UTC(2000, 0, 1, Math.floor(minute / 60), minute % 60));
  return formatTimeOfDay(at, "UTC");
}

/** The current time in seconds, with its fraction. */
const currentSeconds = () => Date.now() / 1000;

/** Today's local midnight, in whole seconds. */
export function startOfToday(now: number = currentSeconds()): number {
  return Math.floor(localMidnight(new Date(now * 1000)) / 1000);
}

/** The next local midnight, in whole seconds: the end of today also on days of 23 or 25 hours. */
export function startOfTomorrow(now: number = currentSeconds()): number {
  return Math.floor(localMidnight(new Date(now * 1000), 1) / 1000);
}

export interface DueInfo {
  label: string;
  overdue: boolean;
  soon: boolean;
}

/** "Today", "Tomorrow", "Yesterday", a short weekday within the week ahead, else a short date. */
export function dueLabel(at: number | null | undefined, now: number = currentSeconds()): DueInfo | undefined {
  if (!at) return undefined;
  const day = localMidnight(new Date(at * 1000));
  const today = localMidnight(new Date(now * 1000));
  // Rounded, so a day of 23 or 25 hours still counts as one.
  const diff = Math.round((day - today) / 86_400_000);
  let label: string;
  if (diff === 0) label = "Today";
  else if (diff === 1) label = "Tomorrow";
  else if (diff === -1) label = "Yesterday";
  else if (diff >= 2 && diff <= 6) label = formatDate(new Date(at * 1000), { weekday: "short" });
  else label = formatShortDate(at);
  return { label, overdue: diff < 0, soon: diff === 0 || diff === 1 };
}

/** The due-day label and the time of day: "Today 3:00 PM"; callers showing it alone trim it. */
export function formatReminder(at: number, now: number = currentSeconds()): string {
  return `${dueLabel(at, now)?.label ?? ""} ${formatTimeOfDay(new Date(at * 1000))}`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** "YYYY-MM-DDTHH:MM" in local time for a date-and-time input; empty for nothing. */
export function toDateTimeInput(at: number | null | undefined): string {
  if (!at) return "";
  const d = new Date(at * 1000);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// ISO 8601 as the page's inputs and stored texts write it. Date.parse alone would also take texts
// such as "March 5, 2025" or "5/3/2025" and guess at them.
const ISO_DATE_TIME = /^(?:\d{4}|[+-]\d{6})-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?(?:Z|[+-]\d{2}:\d{2})?)?$/;

/**
 * The instant of an ISO date and time, in whole seconds: without an offset it is local time, with
 * "Z" or an offset that instant, a date alone midnight UTC. Nothing for the empty text or any other.
 */
export function fromDateTimeInput(value: string): number | undefined {
  if (!ISO_DATE_TIME.test(value)) return undefined;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? undefined : Math.floor(ms / 1000);
}

/** "YYYY-MM-DD" of the instant's local date; empty for nothing. */
export function toDateInput(at: number | null | undefined): string {
  if (!at) return "";
  const d = new Date(at * 1000);
  return `${String(d.getFullYear()).padStart(4, "0")}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** The due-day rule: a day chosen in a date input is 17:00 local time on it. Nothing for the empty text. */
export function fromDateInput(value: string): number | undefined {
  const parts = /^(\d+)-(\d+)-(\d+)$/.exec(value);
  if (!parts) return undefined;
  const [year, month, day] = parts.slice(1).map(Number);
  const d = new Date(2000, 0, 1, 17, 0, 0, 0);
  // setFullYear, since the Date constructor moves the years 0 to 99 into the 1900s.
  d.setFullYear(year, month - 1, day);
  const ms = d.getTime();
  return Number.isNaN(ms) ? undefined : Math.floor(ms / 1000);
}

/** An estimate select's value for a stored estimate: "none" for no estimate, else the minutes as text. */
export function toEstimateInput(minutes: number | null): string {
  return minutes == null ? "none" : String(minutes);
}

/** The estimate an estimate select's value stands for: none for "none", else its minutes. */
export function fromEstimateInput(value: string): number | null {
  return value === "none" ? null : Number(value);
}

/** Tracked seconds including a running timer; a start in the future adds nothing. */
export function trackedSeconds(
  task: Pick<Task, "tracked_seconds" | "timer_started_at">,
  now: number = currentSeconds(),
): number {
  const running = task.timer_started_at == null ? 0 : Math.max(0, Math.floor(now - task.timer_started_at));
  return task.tracked_seconds + running;
}

/**
 * A timer bar's value: the tracked seconds up to the estimate, moved on only in steps of a 600th of
 * it. The bar's fill then moves when it gains about a pixel, not every second, so the window does
 * not repaint it for a change nobody can see (TimerBar moves it without its transition).
 */
export function timerBarValue(tracked: number, estimateSeconds: number): number {
  const step = estimateSeconds / 600;
  return Math.min(estimateSeconds, Math.floor(tracked / step) * step);
}

/** Short form "1h 30m", "45m", "0m"; with the clock flag "1:30:30", "0:59", "12:05". */
export function formatDuration(seconds: number, clock = false): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const secs = Math.floor(seconds % 60);
  if (clock) return hours > 0 ? `${hours}:${two(minutes)}:${two(secs)}` : `${minutes}:${two(secs)}`;
  if (hours > 0) return minutes === 0 ? `${hours}h` : `${hours}h ${minutes}m`;
  return `${minutes}m`;
}

/** The short form of a number of minutes; nothing for none or 0, so no estimate shows. */
export function formatMinutes(minutes: number | null | undefined): string | undefined {
  return minutes ? formatDuration(minutes * 60) : undefined;
}

/** Urgent first, then high, normal, low; within a priority by sort order. Stable for equal tasks. */
export function byPriority(a: Task, b: Task): number {
  const rank = (t: Task) => priorityRank[t.priority] ?? priorityRank.normal;
  return rank(a) - rank(b) || a.sort_order - b.sort_order;
}

/** Whether the task's timer runs on an open task: the shell's status line, focus cards, running highlights. */
export function hasRunningTimer(task: Task): boolean {
  return task.timer_started_at != null && task.status !== "done";
}

/** Open, and in the "today" bucket or due before the end of today. Done tasks never are. */
export function isOnToday(task: Task, now: number = currentSeconds()): boolean {
  if (task.status === "done") return false;
  return task.bucket === "today" || (task.due_at != null && task.due_at < startOfTomorrow(now));
}
