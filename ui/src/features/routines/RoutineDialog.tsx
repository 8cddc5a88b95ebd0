import { useEffect, useState, type KeyboardEvent } from "react";
import { Button, CommitField, Dialog, Field, Select } from "../../design";
import { formatMinutes, fromEstimateInput, priorityOptions, weekdayNames } from "../../tasks";
import type { Priority, RoutineInput } from "../../types";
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

export interface RoutineDialogProps {
  routine: RoutineInput;
  projects: string[];
  onClose: () => void;
  /** Saves the working copy; resolves with whether that succeeded. */
  onSave: (routine: RoutineInput) => Promise<boolean>;
}

const priorities = priorityOptions.map(({ value, label }) => ({ value, label }));
const estimates = routineEstimateOptions.map(({ value, label }) => ({ value, label }));

/** Adds or edits a routine on a working copy; nothing is sent until it is saved. */
export function RoutineDialog({ routine, projects, onClose, onSave }: RoutineDialogProps) {
  const [draft, setDraft] = useState<RoutineInput>(routine);
  const [saving, setSaving] = useState(false);
  const change = (fields: Partial<RoutineInput>) => setDraft((current) => ({ ...current, ...fields }));
  const valid = isValidRoutine(draft);
  const editing = draft.id != null;

  const save = async () => {
    setSaving(true);
    try {
      await onSave(draft);
    } finally {
      setSaving(false);
    }
  };

  // Enter in any field submits, also with several fields and the buttons outside the form. The save
  // waits for the render after the key, so that a field that commits on Enter is in the draft.
  const [submitRequested, setSubmitRequested] = useState(false);
  const submitOnEnter = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || !(event.target instanceof HTMLInputElement)) return;
    event.preventDefault();
    setSubmitRequested(true);
  };
  useEffect(() => {
    if (!submitRequested) return;
    setSubmitRequested(false);
    if (isValidRoutine(draft)) void onSave(draft);
  }, [submitRequested, draft, onSave]);

  const footer = (
    <>
      <Button variant="ghost" onClick={onClose}>
        Cancel
      </Button>
      <Button disabled={!valid} loading={saving} onClick={() => void save()}>
        {editing ? "Save" : "Add routine"}
      </Button>
    </>
  );

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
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
              onClick={() => setDraft((current) => ({ ...current, days: toggleDay(current.days, day) }))}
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
            onCommit={(value) => change({ remind_minute: fromTimeInput(value) })}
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
