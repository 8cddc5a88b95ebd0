import { CommitField, revertValue, type CommitFieldProps } from "../../design";
import type { TaskActions } from "../../state";
import { toDateTimeInput } from "../../tasks";
import type { Task } from "../../types";
import { inOneHour, reminderHint, reminderHints, tomorrowAtNine } from "./sheetModel";

export interface ReminderFieldProps {
  task: Task;
  actions: Pick<TaskActions, "update">;
  /** How the typed date and time is saved, and where it waits until then. */
  field: Required<Pick<CommitFieldProps, "onSave" | "onFailure" | "drafts" | "draftKey" | "draftOwner">>;
}

/** When the desktop notification comes: a date and time, and chips for the usual choices. */
export function ReminderField({ task, actions, field }: ReminderFieldProps) {
  const hint = reminderHint(task.remind_at, Date.now() / 1000);
  const chips: Array<[string, () => number | null]> = [
    ["In 1 hour", () => inOneHour(Date.now() / 1000)],
    ["Tomorrow 9 AM", () => tomorrowAtNine(Date.now() / 1000)],
  ];
  if (task.remind_at != null) chips.push(["No reminder", () => null]);
  // A chip is the user's latest choice: it replaces a typed time that is not stored, and goes out
  // after one on its way.
  const choose = (at: number | null) => {
    revertValue(field.drafts, field.draftKey);
    void actions.update(task.id, { remind_at: at });
  };

  return (
    <div className="reminder-field">
      <CommitField
        label="Remind me"
        type="datetime-local"
        value={toDateTimeInput(task.remind_at)}
        {...field}
        description={hint && reminderHints[hint]}
      />
      <div className="chips">
        {chips.map(([label, at]) => (
          <button key={label} type="button" className="chip chip-sm" onClick={() => choose(at())}>
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
