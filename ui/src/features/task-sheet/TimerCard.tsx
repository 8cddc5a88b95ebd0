import { Pause, Play } from "lucide-react";
import { Button, joinClasses } from "../../design";
import { useNow, type TaskActions } from "../../state";
import { TimerBar, formatDuration, formatMinutes, trackedSeconds } from "../../tasks";
import type { Task } from "../../types";
import { plannedSeconds } from "./sheetModel";

export interface TimerCardProps {
  task: Task;
  actions: Pick<TaskActions, "toggleTimer">;
}

/** The task's tracked time, ticking while its timer runs, against its estimate when it has one. */
export function TimerCard({ task, actions }: TimerCardProps) {
  const running = task.timer_started_at != null;
  const now = useNow(running);
  const tracked = trackedSeconds(task, now);
  const planned = plannedSeconds(task);

  return (
    <section className={joinClasses("timer-card", running && "running")} aria-label="Timer">
      <div className="timer-card-body">
        <div className="timer-card-text">
          <span className="small muted">{running ? "Timer running" : "Time tracked"}</span>
          <span className="timer-card-figures">
            <span className="timer-value">{formatDuration(tracked, running)}</span>
            {planned > 0 && <span className="muted">of {formatMinutes(task.estimate_minutes)} planned</span>}
          </span>
        </div>
        {task.status !== "done" &&
          (running ? (
            <Button variant="secondary" icon={<Pause />} onClick={() => void actions.toggleTimer(task.id)}>
              Pause
            </Button>
          ) : (
            <Button icon={<Play />} onClick={() => void actions.toggleTimer(task.id)}>
              Start
            </Button>
          ))}
      </div>
      {planned > 0 && (
        <TimerBar tracked={tracked} estimateSeconds={planned} aria-label="Tracked share of the estimate" />
      )}
    </section>
  );
}
