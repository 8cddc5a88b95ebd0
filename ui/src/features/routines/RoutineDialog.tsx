import type { KeyboardEvent } from "react";
import { Button, CommitField, Dialog, Field, Select } from "../../design";
import { formatMinutes, fromEstimateInput, priorityOptions, weekdayNames } from "../../tasks";
import type { Priority } from "../../types";
import {
  dayOrder,
  dayPresets,
  estimateOption,
  fromTimeInput,
  isValidRoutine,
  presetDays,
  routineEstimateOptions,
  toTimeInput,
  toggleDay,
} from "./routineModel";
import { changeCopy, closeEdit, saveEdit, type RoutineEdit, type SaveRoutine } from "./routineEdits";

export interface RoutineDialogProps {
  /** The edit the dialog shows: its working copy and the save on its way. */
  edit: RoutineEdit;
  projects: string[];
  /** Saves a routine; resolves with the saved one, or undefined when that failed. */
  save: SaveRoutine;
}

const priorities = priorityOptions.map(({ value, label }) => ({ value, label }));
const estimates = routineEstimateOptions.map(({ value, label }) => ({ value, label }));

/**
 * Adds or edits a routine on a working copy; nothing is sent until it is saved, and it closes with
 * all of it saved, also what was entered while a save was on its way. The copy outlives the dialog
 * while its save waits: a failure brings the dialog back with it.
 */
export function RoutineDialog({ edit, projects, save: saveRoutine }: RoutineDialogProps) {
  const { serial, copy: draft } = edit;
  const change = (fields: Parameters<typeof changeCopy>[1]) => changeCopy(serial, fields);
  const close = () => closeEdit(serial);
  const save = () => saveEdit(serial, saveRoutine);
  const valid = isValidRoutine(draft);
  const editing = draft.id != null;

  // Enter in any field submits, also with several fields and the buttons outside the form.
  const submitOnEnter = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || !(event.target instanceof HTMLInputElement)) return;
    event.preventDefault();
    void save();
  };

  const footer = (
    <>
      <Button variant="ghost" onClick={close}>
        Cancel
      </Button>
      <Button disabled={!valid} loading={edit.saving !== undefined} onClick={() => void save()}>
        {editing ? "Save" : "Add routine"}
      </Button>
    </>
  );

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && close()}
      title={editing ? "Edit routine" : "New routine"}
      footer={footer}
    >
      <form className="stack" onSubmit={(event) => event.preventDefault()} onKeyDown={submitOnEnter}>
        <Field
          label="What"
          placeholder="Check site emails"
          value={draft.title}
          onValueChange={(title) => change({ title })}
          autoFocus
          autoComplete="off"
        />
        <div className="spread">
          <span className="qlm-field-label">Repeats on</span>
          <div className="row">
            {dayPresets.map((preset) => (
              <button key={preset} type="button" className="link-button" onClick={() => change({ days: presetDays(preset) })}>
                {preset}
              </button>
            ))}
          </div>
        </div>
        <div className="day-picker" role="group" aria-label="Days">
          {dayOrder.map((day) => (
            <button
              key={day}
              type="button"
              className="tone-accent"
              aria-pressed={draft.days.includes(day)}
              onClick={() => change((copy) => ({ days: toggleDay(copy.days, day) }))}
            >
              {weekdayNames[day]}
            </button>
          ))}
        </div>
        <div className="sheet-grid">
          <CommitField
            label="Remind me at"
            type="time"
            description="Leave empty for no reminder."
            value={toTimeInput(draft.remind_minute)}
            onSave={(value) => {
              change({ remind_minute: fromTimeInput(value) });
              return Promise.resolve(value);
            }}
          />
          <Select
            label="Takes about"
            options={estimates}
            value={estimateOption(draft.estimate_minutes)}
            placeholder={formatMinutes(draft.estimate_minutes)}
            onValueChange={(value) => change({ estimate_minutes: fromEstimateInput(value) })}
          />
          <Select
            label="Priority"
            options={priorities}
            value={draft.priority}
            onValueChange={(priority) => change({ priority: priority as Priority })}
          />
          <Field
            label="Project"
            placeholder="Optional"
            list="routine-projects"
            value={draft.project}
            onValueChange={(project) => change({ project })}
            autoComplete="off"
          />
          <datalist id="routine-projects">
            {projects.map((name) => (
              <option key={name} value={name} />
            ))}
          </datalist>
        </div>
      </form>
    </Dialog>
  );
}
