// The one place where every field of a task is seen and changed. Each edit goes out at once as a
// one-key patch, and the sheet shows what the native side answered; what the user types into a
// value field stays theirs until it is stored.
import { useState } from "react";
import { Trash2 } from "lucide-react";
import { Button, CommitField, Select, Sheet, type ValueDrafts } from "../../design";
import { fieldDraftKey, tellChangeFailed, type DraftField, type TaskActions } from "../../state";
import { formatWhen } from "../../dates";
import {
  bucketOptions,
  fromDateInput,
  fromDateTimeInput,
  fromEstimateInput,
  priorityOptions,
  statusOptions,
  toDateInput,
  toDateTimeInput,
  toEstimateInput,
} from "../../tasks";
import type { Bucket, Priority, Task, TaskPatch } from "../../types";
import { EditableField } from "./EditableField";
import { ReminderField } from "./ReminderField";
import { TaskFiles } from "./TaskFiles";
import { TaskUpdates } from "./TaskUpdates";
import { TimerCard } from "./TimerCard";
import { estimateOptions } from "./sheetModel";

export interface TaskSheetProps {
  /** The task to show; nothing closes the sheet. */
  task: Task | undefined;
  actions: TaskActions;
  /** What was typed into the tasks' fields and not stored yet. */
  drafts: ValueDrafts;
  projects: readonly string[];
  onClose: () => void;
}

const PROJECTS_LIST = "plan-projects";

function SheetContent({ task, actions, drafts, projects, onClose }: TaskSheetProps & { task: Task }) {
  const save = (patch: TaskPatch) => void actions.update(task.id, patch);
  // A value field's text goes out as `patch` makes it, and `stored` reads the stored one back in
  // the field's own words from the answer; the field tells a failure, once for each text.
  const valueField = (field: DraftField, patch: (text: string) => TaskPatch, stored: (saved: Task) => string) => ({
    drafts,
    draftKey: fieldDraftKey(task.id, field),
    // Named so in what the window's close lists, also once another process has deleted the task.
    draftOwner: task.title,
    onSave: (text: string) => actions.save(task.id, patch(text)).then(stored),
    onFailure: tellChangeFailed,
  });
  const remove = () => {
    onClose();
    void actions.remove(task);
  };

  return (
    <>
      <EditableField
        label="Title"
        className="task-title-input"
        value={task.title}
        {...valueField("title", (title) => ({ title }), (saved) => saved.title)}
      />
      <div className="status-pills" role="group" aria-label="Status">
        {statusOptions.map((option) => (
          <button
            key={option.value}
            type="button"
            className={`tone-${option.tone}`}
            aria-pressed={task.status === option.value}
            onClick={() => save({ status: option.value })}
          >
            {option.label}
          </button>
        ))}
      </div>
      <TimerCard task={task} actions={actions} />
      <div className="sheet-grid">
        <Select
          label="Priority"
          options={[...priorityOptions]}
          value={task.priority}
          onValueChange={(priority) => save({ priority: priority as Priority })}
        />
        <Select
          label="When"
          options={[...bucketOptions]}
          value={task.bucket}
          onValueChange={(bucket) => save({ bucket: bucket as Bucket })}
        />
        <CommitField
          label="Due"
          type="date"
          value={toDateInput(task.due_at)}
          {...valueField("due_at", (day) => ({ due_at: fromDateInput(day) ?? null }), (saved) => toDateInput(saved.due_at))}
        />
        <Select
          label="Estimate"
          options={[...estimateOptions(task.estimate_minutes)]}
          value={toEstimateInput(task.estimate_minutes)}
          onValueChange={(value) => save({ estimate_minutes: fromEstimateInput(value) })}
        />
      </div>
      <ReminderField
        task={task}
        actions={actions}
        field={valueField("remind_at", (at) => ({ remind_at: fromDateTimeInput(at) ?? null }), (saved) => toDateTimeInput(saved.remind_at))}
      />
      <EditableField
        label="Project"
        placeholder="Client, area or project"
        list={PROJECTS_LIST}
        value={task.project}
        {...valueField("project", (project) => ({ project }), (saved) => saved.project)}
      />
      <datalist id={PROJECTS_LIST}>
        {projects.map((project) => (
          <option key={project} value={project} />
        ))}
      </datalist>
      <EditableField
        label="Notes"
        multiline
        placeholder="Details, links, next steps"
        value={task.notes}
        {...valueField("notes", (notes) => ({ notes }), (saved) => saved.notes)}
      />
      <TaskFiles task={task} actions={actions} />
      <TaskUpdates task={task} actions={actions} />
      <footer className="sheet-foot spread">
        <span className="small muted">Added {formatWhen(task.created_at)}</span>
        <Button variant="ghost" size="sm" icon={<Trash2 />} onClick={remove}>
          Delete task
        </Button>
      </footer>
    </>
  );
}

/** Slides in from the right while a task is open; it keeps the last task in view while it slides out. */
export function TaskSheet({ task, actions, drafts, projects, onClose }: TaskSheetProps) {
  const [shown, setShown] = useState(task);
  if (task && task !== shown) setShown(task);

  return (
    <Sheet
      side="right"
      title="Task"
      className="task-sheet"
      open={task !== undefined}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      {/* Keyed by the task, so that opening another one starts every working text afresh. */}
      {shown && <SheetContent key={shown.id} task={shown} actions={actions} drafts={drafts} projects={projects} onClose={onClose} />}
    </Sheet>
  );
}
