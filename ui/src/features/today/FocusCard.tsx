import { memo, type ReactNode } from "react";
import { Check, Pause } from "lucide-react";
import { useNow } from "../../state";
import { Button, Pulse } from "../../design";
import {
  TaskMeta,
  formatDuration,
  formatMinutes,
  sameRow,
  TimerBar,
  trackedSeconds,
  type TaskRowProps,
} from "../../tasks";
import type { Task } from "../../types";

/** The ticking figures and the bar against the estimate: the part of the card the clock renders again. */
function FocusTimer({ task, children }: { task: Task; children: ReactNode }) {
  const tracked = trackedSeconds(task, useNow(true));
  const estimate = task.estimate_minutes ?? 0;
  return (
    <>
      <div className="focus-timer">
        <span className="timer-value">{formatDuration(tracked, true)}</span>
        {estimate > 0 && <span className="muted">of {formatMinutes(estimate)}</span>}
        {children}
      </div>
      {estimate > 0 && (
        <TimerBar
          tracked={tracked}
          estimateSeconds={estimate * 60}
          className={tracked > estimate * 60 ? "over" : undefined}
          aria-hidden
        />
      )}
    </>
  );
}

/** A task whose timer runs: its clock ticking, against the estimate when there is one. */
export const FocusCard = memo(function FocusCard({ task, now, actions, onOpen }: TaskRowProps) {
  return (
    <section className="card focus-card" aria-label={`Working on ${task.title}`}>
      <div className="focus-label">
        <Pulse /> Working on
      </div>
      <button type="button" className="focus-title" onClick={() => onOpen(task)}>
        {task.title}
      </button>
      <TaskMeta task={task} now={now} />
      <FocusTimer task={task}>
        <div className="focus-actions">
          <Button variant="secondary" icon={<Pause />} onClick={() => void actions.toggleTimer(task.id)}>
            Pause
          </Button>
          <Button icon={<Check />} onClick={() => void actions.complete(task)}>
            Done
          </Button>
        </div>
      </FocusTimer>
    </section>
  );
}, sameRow);
