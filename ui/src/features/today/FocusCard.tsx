import { Check, Pause } from "lucide-react";
import { Button, joinClasses } from "../../design";
import { TaskMeta, formatDuration, formatMinutes, trackedSeconds, type TaskRowProps } from "../../tasks";

/** A task whose timer runs: its clock ticking, against the estimate when there is one. */
export function FocusCard({ task, now, actions, onOpen }: TaskRowProps) {
  const tracked = trackedSeconds(task, now);
  const estimate = task.estimate_minutes ?? 0;
  return (
    <section className="card focus-card" aria-label={`Working on ${task.title}`}>
      <div className="focus-label">
        <span className="pulse" aria-hidden="true" /> Working on
      </div>
      <button type="button" className="focus-title" onClick={() => onOpen(task)}>
        {task.title}
      </button>
      <TaskMeta task={task} now={now} />
      <div className="focus-timer">
        <span className="timer-value">{formatDuration(tracked, true)}</span>
        {estimate > 0 && <span className="muted">of {formatMinutes(estimate)}</span>}
        <div className="focus-actions">
          <Button variant="secondary" icon={<Pause />} onClick={() => void actions.toggleTimer(task.id)}>
            Pause
          </Button>
          <Button icon={<Check />} onClick={() => void actions.complete(task)}>
            Done
          </Button>
        </div>
      </div>
      {estimate > 0 && (
        <progress
          className={joinClasses("timer-bar", tracked > estimate * 60 && "over")}
          max={estimate * 60}
          value={Math.min(tracked, estimate * 60)}
          aria-hidden="true"
        />
      )}
    </section>
  );
}
