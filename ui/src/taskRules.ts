// Task rules shared by the shell and the views: which tasks belong on Today, and
// how tracked time reads.
import type { Task } from "./types";

/** Today's local midnight, in whole seconds. */
export function startOfToday(): number {
  const now = new Date();
  return Math.floor(new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime() / 1000);
}

/** The next local midnight, in whole seconds (also on days of 23 or 25 hours). */
export function startOfTomorrow(): number {
  const now = new Date();
  return Math.floor(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime() / 1000);
}

/** Open, and in the "today" bucket or due before tomorrow. */
export function isOnToday(task: Task): boolean {
  if (task.status === "done") return false;
  return task.bucket === "today" || (task.due_at != null && task.due_at < startOfTomorrow());
}

/** Tracked seconds including a running timer; a start in the future adds nothing. */
export function trackedSeconds(task: Task, now: number = Date.now() / 1000): number {
  const running = task.timer_started_at == null ? 0 : Math.max(0, Math.floor(now - task.timer_started_at));
  return task.tracked_seconds + running;
}

/** "1h 30m" / "0m", or with clock on "1:30:30" / "12:05". */
export function formatDuration(seconds: number, clock = false): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const secs = Math.floor(seconds % 60);
  const two = (n: number) => String(n).padStart(2, "0");
  if (clock) return hours > 0 ? `${hours}:${two(minutes)}:${two(secs)}` : `${minutes}:${two(secs)}`;
  if (hours > 0) return minutes === 0 ? `${hours}h` : `${hours}h ${minutes}m`;
  return `${minutes}m`;
}
