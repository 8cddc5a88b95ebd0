// The small facts under a task's title, wherever the page lists tasks.
import { Bell, Calendar, Clock, MessageSquare, Paperclip, Repeat } from "lucide-react";
import { useNow } from "./useNow";
import { joinClasses } from "../design";
import type { Task } from "../types";
import { dueLabel, formatDuration, formatMinutes, formatReminder, trackedSeconds } from "./vocabulary";

const ICON = 13;

export interface DueLabelProps {
  dueAt: number | null | undefined;
  done: boolean;
  /** The clock of the view; the current moment when left out. */
  now?: number;
}

/** The due day; "Overdue · Yesterday" in the danger colour while open, the warning colour when soon. */
export function DueLabel({ dueAt, done, now }: DueLabelProps) {
  const due = dueLabel(dueAt, now);
  if (!due) return null;
  const overdue = !done && due.overdue;
  return (
    <span className={joinClasses("task-meta-item", overdue && "due-overdue", !done && !overdue && due.soon && "due-soon")}>
      <Calendar size={ICON} />
      {overdue ? `Overdue · ${due.label}` : due.label}
    </span>
  );
}

export interface TaskMetaProps {
  task: Task;
  now: number;
  id?: string;
}

/**
 * Tracked time of estimate. A running timer's item keeps its own clock, so that the tick renders
 * this one item again rather than the row and the list around it. A running timer has time from
 * its start on: its item stands from the first second, which the clock reads as 0, rather than
 * coming a second later as a new line that pushes down everything under it (the row that focus
 * was just given back to among them).
 */
function TrackedItem({ task }: { task: Task }) {
  const running = task.timer_started_at != null;
  const tracked = trackedSeconds(task, useNow(running));
  const estimate = formatMinutes(task.estimate_minutes);
  const timed = running || tracked > 0;
  if (!(timed || estimate)) return null;
  return (
    <span className={joinClasses("task-meta-item", running && "accent")}>
      <Clock size={ICON} />
      {[timed && formatDuration(tracked), estimate].filter(Boolean).join(" of ")}
    </span>
  );
}

/** Project, routine, due day, upcoming reminder, time, files and updates, each only when it applies. */
export function TaskMeta({ task, now, id }: TaskMetaProps) {
  const done = task.status === "done";
  const showReminder = task.remind_at != null && task.remind_at > now && !done;
  return (
    <div className="task-meta" id={id}>
      {task.project !== "" && <span className="task-project">{task.project}</span>}
      {task.routine_id != null && (
        <span className="task-meta-item" title="Routine">
          <Repeat size={ICON} />
          <span className="sr-only">Routine</span>
        </span>
      )}
      <DueLabel dueAt={task.due_at} done={done} now={now} />
      {showReminder && (
        <span className="task-meta-item" title="Reminder">
          <Bell size={ICON} />
          {formatReminder(task.remind_at!, now).trim()}
        </span>
      )}
      <TrackedItem task={task} />
      {task.files.length > 0 && (
        <span className="task-meta-item">
          <Paperclip size={ICON} />
          {task.files.length}
        </span>
      )}
      {task.comments.length > 0 && (
        <span className="task-meta-item">
          <MessageSquare size={ICON} />
          {task.comments.length}
        </span>
      )}
    </div>
  );
}
