import { memo, type DragEvent } from "react";
import { joinClasses } from "../../design";
import { TaskCheck, TaskMeta, bucketLabel, openerProps, priorityInfo, sameRow, taskFocusKey, type TaskRowProps } from "../../tasks";

/** Puts the card's task id into the drag as text; only moving is permitted. */
function startDrag(event: DragEvent<HTMLElement>, id: number) {
  event.dataTransfer.setData("text/plain", String(id));
  event.dataTransfer.effectAllowed = "move";
}

/** One task on the Board: dragged to another column to change its status, clicked to open it. */
export const BoardCard = memo(function BoardCard({ task, now, actions, onOpen }: TaskRowProps) {
  const priority = priorityInfo(task.priority);
  return (
    <div
      {...openerProps(() => onOpen(task))}
      {...taskFocusKey(task)}
      draggable
      onDragStart={(event) => startDrag(event, task.id)}
      className={joinClasses(
        "board-card",
        `priority-${task.priority}`,
        task.status === "done" && "is-done",
        task.timer_started_at != null && "is-running",
      )}
      aria-label={task.title}
    >
      <div className="board-card-top">
        <TaskCheck task={task} onToggle={() => void actions.complete(task)} />
        <span className="task-title">{task.title}</span>
      </div>
      <TaskMeta task={task} now={now} />
      <div className="board-card-foot">
        <span className="bucket-tag">{bucketLabel(task.bucket)}</span>
        {task.priority !== "normal" && (
          <span className={joinClasses("priority-tag", `priority-${task.priority}`)}>{priority.label}</span>
        )}
      </div>
    </div>
  );
}, sameRow);
