import { CheckIcon, joinClasses } from "../design";
import type { Task } from "../types";
import { innerAction } from "./opener";

export interface TaskCheckProps {
  task: Task;
  onToggle: () => void;
}

/** The round done button; its ring warns of a high or urgent priority. A click does only the toggle. */
export function TaskCheck({ task, onToggle }: TaskCheckProps) {
  const done = task.status === "done";
  return (
    <button
      type="button"
      className={joinClasses(
        "task-check",
        done && "done",
        task.priority === "high" && "priority-high",
        task.priority === "urgent" && "priority-urgent",
      )}
      aria-label={done ? `Mark “${task.title}” not done` : `Mark “${task.title}” done`}
      aria-pressed={done}
      onClick={innerAction(onToggle)}
    >
      {done && <CheckIcon />}
    </button>
  );
}
