// The task list as four status columns, filtered by bucket and project; a card changes status by
// being dragged to another column.
import { useState, type DragEvent } from "react";
import { useApp, useNow, type TaskActions } from "../../state";
import { joinClasses } from "../../design";
import type { Task, TaskStatus } from "../../types";
import { BoardAdd } from "./BoardAdd";
import { BoardCard } from "./BoardCard";
import {
  addTarget,
  allTasks,
  boardModel,
  droppedTask,
  toggleProject,
  type BoardColumn,
  type BoardFilter,
  type BucketChip,
} from "./boardModel";

interface ChipButtonProps {
  pressed: boolean;
  onClick: () => void;
  label: string;
  count?: number;
}

function ChipButton({ pressed, onClick, label, count }: ChipButtonProps) {
  return (
    <button type="button" className="chip" aria-pressed={pressed} onClick={onClick}>
      {label}
      {count !== undefined && <span className="chip-count">{count}</span>}
    </button>
  );
}

interface FiltersProps {
  chips: BucketChip[];
  projects: string[];
  filter: BoardFilter;
  onChange: (filter: BoardFilter) => void;
}

function Filters({ chips, projects, filter, onChange }: FiltersProps) {
  return (
    <div className="spread">
      <div className="chips" role="group" aria-label="When">
        {chips.map((chip) => (
          <ChipButton
            key={chip.value}
            pressed={filter.bucket === chip.value}
            onClick={() => onChange({ ...filter, bucket: chip.value })}
            label={chip.label}
            count={chip.count}
          />
        ))}
      </div>
      {projects.length > 0 && (
        <div className="chips" role="group" aria-label="Project">
          <ChipButton pressed={filter.project === ""} onClick={() => onChange({ ...filter, project: "" })} label="All projects" />
          {projects.map((name) => (
            <ChipButton
              key={name}
              pressed={filter.project === name}
              onClick={() => onChange({ ...filter, project: toggleProject(filter.project, name) })}
              label={name}
            />
          ))}
        </div>
      )}
    </div>
  );
}

interface ColumnProps {
  column: BoardColumn;
  filter: BoardFilter;
  now: number;
  dragOver: boolean;
  onDragOver: () => void;
  onDragLeave: () => void;
  onDrop: (text: string) => void;
  actions: TaskActions;
  onOpen: (task: Task) => void;
}

function Column({ column, filter, now, dragOver, onDragOver, onDragLeave, onDrop, actions, onOpen }: ColumnProps) {
  const target = addTarget(filter);
  const accept = (event: DragEvent) => {
    event.preventDefault();
    onDragOver();
  };
  const leave = (event: DragEvent<HTMLElement>) => {
    // Moving onto a card inside the column is not leaving it.
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) onDragLeave();
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    onDrop(event.dataTransfer.getData("text/plain"));
  };
  return (
    <section
      className={joinClasses("board-col", dragOver && "drag-over")}
      aria-label={column.label}
      onDragOver={accept}
      onDragLeave={leave}
      onDrop={drop}
    >
      <div className="board-col-head">
        <span className={joinClasses("status-dot", `tone-${column.tone}`)} aria-hidden="true" />
        <h3>{column.label}</h3>
        <span className="muted">{column.cards.length}</span>
      </div>
      {column.status === "todo" && <BoardAdd bucket={target.bucket} project={target.project} />}
      {column.cards.map((task) => (
        <BoardCard key={task.id} task={task} now={now} actions={actions} onOpen={onOpen} />
      ))}
      {column.cards.length === 0 && <p className="board-empty">Drag tasks here</p>}
    </section>
  );
}

export function BoardView() {
  const { actions, projects, openTask } = useApp();
  const tasks = actions.tasks ?? [];
  const [filter, setFilter] = useState<BoardFilter>(allTasks);
  const [dragOver, setDragOver] = useState<TaskStatus | undefined>(undefined);
  const now = useNow(tasks.some((t) => t.timer_started_at != null));
  const model = boardModel(tasks, filter);

  const drop = (status: TaskStatus, text: string) => {
    setDragOver(undefined);
    const task = droppedTask(tasks, text, status);
    if (task) void actions.update(task.id, { status });
  };

  return (
    <div className="stack">
      <Filters chips={model.chips} projects={projects} filter={filter} onChange={setFilter} />
      <div className="board">
        {model.columns.map((column) => (
          <Column
            key={column.status}
            column={column}
            filter={filter}
            now={now}
            dragOver={dragOver === column.status}
            onDragOver={() => setDragOver(column.status)}
            onDragLeave={() => setDragOver(undefined)}
            onDrop={(text) => drop(column.status, text)}
            actions={actions}
            onOpen={openTask}
          />
        ))}
      </div>
    </div>
  );
}
