// Everything Today shows, worked out from the task list and the clock; the view only renders it.
import {
  byPriority,
  formatDuration,
  formatMinutes,
  formatReminder,
  hasRunningTimer,
  isOnToday,
  startOfToday,
  startOfTomorrow,
  trackedSeconds,
} from "../../tasks";
import { formatDate } from "../../dates";
import type { Task } from "../../types";

export interface TodayNotice {
  kind: "overdue" | "reminder";
  text: string;
  /** The task a click on the notice opens. */
  task: Task;
}

export interface TodayModel {
  /** Today's long weekday, month and day in the locale. */
  date: string;
  greeting: string;
  /** Tasks whose timer runs, in list order: one focus card each. */
  running: Task[];
  /** Tasks that belong on Today, in list order. */
  onToday: Task[];
  /** On-today tasks without a running timer, by priority: the rows of the list. */
  open: Task[];
  /** Done since today's midnight, in list order. */
  doneToday: Task[];
  /** On-today tasks due before today, in list order. */
  overdue: Task[];
  /** Open this-week tasks that are not on Today, by priority. */
  laterThisWeek: Task[];
  /** The open task with the earliest reminder still to come today. */
  nextReminder: Task | undefined;
  plannedMinutes: number;
  /** All time ever tracked on the running tasks and the tasks done today. */
  trackedSeconds: number;
  /** On-today tasks plus tasks done today: the day's progress bar counts against it. */
  total: number;
  /** The summary line's pieces, joined with " · " under the greeting. */
  summary: string[];
  notices: TodayNotice[];
  /** What the list shows: its rows; the line that only running work is left; or an empty state. */
  list: "rows" | "rest-done" | "all-done" | "clear";
}

export function greeting(hour: number): string {
  if (hour < 12) return "Good morning";
  if (hour < 18) return "Good afternoon";
  return "Good evening";
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

export function todayModel(tasks: readonly Task[], now: number): TodayModel {
  const midnight = startOfToday(now);
  const tomorrow = startOfTomorrow(now);
  const onToday = tasks.filter((t) => isOnToday(t, now));
  const running = tasks.filter(hasRunningTimer);
  const open = onToday.filter((t) => t.timer_started_at == null).sort(byPriority);
  const doneToday = tasks.filter((t) => t.status === "done" && (t.completed_at ?? 0) >= midnight);
  const overdue = onToday.filter((t) => t.due_at != null && t.due_at < midnight);
  const laterThisWeek = tasks
    .filter((t) => t.status !== "done" && t.bucket === "this_week" && !isOnToday(t, now))
    .sort(byPriority);

  // Until the next local midnight, like the Today list itself, also on days of 23 or 25 hours.
  let nextReminder: Task | undefined;
  for (const t of tasks) {
    if (t.status === "done" || t.remind_at == null || t.remind_at <= now || t.remind_at >= tomorrow) continue;
    if (!nextReminder || t.remind_at < nextReminder.remind_at!) nextReminder = t;
  }

  const plannedMinutes = onToday.reduce((sum, t) => sum + (t.estimate_minutes ?? 0), 0);
  // On purpose all time ever tracked on these tasks, not only today's.
  const tracked = tasks
    .filter((t) => t.timer_started_at != null || (t.completed_at ?? 0) >= midnight)
    .reduce((sum, t) => sum + trackedSeconds(t, now), 0);
  const total = onToday.length + doneToday.length;

  const summary = [
    onToday.length > 0 ? `${plural(onToday.length, "task")} left` : total > 0 ? "All done" : "Nothing planned yet",
    plannedMinutes > 0 ? `about ${formatMinutes(plannedMinutes)} of work` : "",
    doneToday.length > 0 ? `${doneToday.length} done` : "",
    tracked >= 60 ? `${formatDuration(tracked)} tracked` : "",
  ].filter(Boolean);

  const notices: TodayNotice[] = [];
  if (overdue.length > 0) {
    const first = overdue[0];
    const text =
      overdue.length === 1 ? `${first.title} is overdue` : `${overdue.length} overdue, starting with ${first.title}`;
    notices.push({ kind: "overdue", text, task: first });
  }
  if (nextReminder) {
    const text = `${nextReminder.title}, ${formatReminder(nextReminder.remind_at!, now).trim()}`;
    notices.push({ kind: "reminder", text, task: nextReminder });
  }

  const list =
    open.length > 0 ? "rows" : running.length > 0 ? "rest-done" : doneToday.length > 0 ? "all-done" : "clear";

  const day = new Date(now * 1000);
  return {
    date: formatDate(day, { weekday: "long", month: "long", day: "numeric" }),
    greeting: greeting(day.getHours()),
    running,
    onToday,
    open,
    doneToday,
    overdue,
    laterThisWeek,
    nextReminder,
    plannedMinutes,
    trackedSeconds: tracked,
    total,
    summary,
    notices,
    list,
  };
}
