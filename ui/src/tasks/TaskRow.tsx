import { useId } from "react";
import { Pause, Play } from "lucide-react";
import { Chip, IconButton, joinClasses } from "../design";
import type { TaskActions } from "./taskActions";
import type { Task } from "../types";
import { TaskCheck } from "./TaskCheck";
import { TaskMeta } from "./TaskMeta";
import { innerAction, openerProps } from "./opener";
import { priorityInfo } from "./vocabulary";

export interface TaskRowProps {
  task: Task;
  now: number;
  actions: Pick<TaskActions, "complete" | "toggleTimer">;
  onOpen: (task: Task) => void;
}

/** One task in a list: done button, title and meta line, status and priority chips, timer button. */
export function TaskRow({ task, now, actions, onOpen }: TaskRowProps) {
  const metaId = useId();
  const done = task.status === "done";
  const running = task.timer_started_at != null;
  const priority = priorityInfo(task.priority);
  return (
    <div
      {...openerProps(() => onOpen(task))}
      className={joinClasses("task-row", done && "is-done", running && "is-running")}
      aria-label={task.title}
      aria-describedby={metaId}
    >
      <TaskCheck task={task} onToggle={() => void actions.complete(task)} />
      <div className="task-text">
        <div className="task-title">{task.title}</div>
        <TaskMeta task={task} now={now} id={metaId} />
      </div>
      {task.status === "waiting" && <Chip tone="warning">Waiting</Chip>}
      {!done && (task.priority === "high" || task.priority === "urgent") && (
        <Chip tone={priority.tone}>{priority.label}</Chip>
      )}
      {!done && (
        <IconButton
          size="sm"
          className={joinClasses(!running && "row-hover-only")}
          label={running ? "Pause timer" : "Start timer"}
          icon={running ? <Pause /> : <Play />}
          onClick={innerAction(() => actions.toggleTimer(task.id))}
        />
      )}
    </div>
  );
}
