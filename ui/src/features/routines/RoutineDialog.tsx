import { useRef, useState, type KeyboardEvent } from "react";
import { Button, CommitField, Dialog, Field, Select } from "../../design";
import { formatMinutes, fromEstimateInput, priorityOptions, weekdayNames } from "../../tasks";
import type { Priority, Routine, RoutineInput } from "../../types";
import {
  dayOrder,
  dayPresets,
  estimateOption,
  fromTimeInput,
  isValidRoutine,
  presetDays,
  routineEstimateOptions,
  sameRoutine,
  toTimeInput,
  toggleDay,
} from "./routineModel";

export interface RoutineDialogProps {
  routine: RoutineInput;
  projects: string[];
  onClose: () => void;
  /** Saves a routine; resolves with the saved one, or undefined when that failed. */
  onSave: (routine: RoutineInput) => Promise<Routine | undefined>;
}

const priorities = priorityOptions.map(({ value, label }) => ({ value, label }));
const estimates = routineEstimateOptions.map(({ value, label }) => ({ value, label }));

/**
 * Adds or edits a routine on a working copy; nothing is sent until it is saved, and it closes with
 * all of it saved, also what was entered while a save was on its way.
 */
export function RoutineDialog({ routine, projects, onClose, onSave }: RoutineDialogProps) {
  const [draft, setDraft] = useState<RoutineInput>(routine);
  // The working copy as it stands, also between renders: a field that commits on Enter has put its
  // value in before the key reaches the form, and a save that settles sees what came meanwhile.
  const working = useRef(routine);
  const change = (fields: Partial<RoutineInput>) => {
    working.current = { ...working.current, ...fields };
    setDraft(working.current);
  };
  const valid = isValidRoutine(draft);
  const editing = draft.id != null;

  // One save at a time, from Enter and the button alike. The id the first save gave a new routine
  // goes with every later one, which then changes that routine instead of adding another.
  const sending = useRef(false);
  const savedId = useRef(routine.id);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    if (sending.current || !isValidRoutine(working.current)) return;
    sending.current = true;
    setSaving(true);
    try {
      for (;;) {
        const sent = { ...working.current, id: savedId.current };
        const saved = await onSave(sent);
        if (!saved) return;
        savedId.current = saved.id;
        if (sameRoutine(working.current, sent)) {
          onClose();
          return;
        }
        if (!isValidRoutine(working.current)) return;
      }
    } finally {
      sending.current = false;
      setSaving(false);
    }
  };

  // Enter in any field submits, also with several fields and the buttons outside the form.
  const submitOnEnter = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || !(event.target instanceof HTMLInputElement)) return;
    event.preventDefault();
    void save();
  };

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
              onClick={() => change({ days: toggleDay(working.current.days, day) })}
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
