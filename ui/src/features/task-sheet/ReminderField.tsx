import { CommitField } from "../../design";
import type { TaskActions } from "../../state";
import { fromDateTimeInput, toDateTimeInput } from "../../tasks";
import type { Task } from "../../types";
import { inOneHour, reminderHint, reminderHints, tomorrowAtNine } from "./sheetModel";

export interface ReminderFieldProps {
  task: Task;
  actions: Pick<TaskActions, "update">;
}

/** When the desktop notification comes: a date and time, and chips for the usual choices. */
export function ReminderField({ task, actions }: ReminderFieldProps) {
  const remind = (at: number | null) => void actions.update(task.id, { remind_at: at });
  const hint = reminderHint(task.remind_at, Date.now() / 1000);
  const chips: Array<[string, () => number | null]> = [
    ["In 1 hour", () => inOneHour(Date.now() / 1000)],
    ["Tomorrow 9 AM", () => tomorrowAtNine(Date.now() / 1000)],
  ];
  if (task.remind_at != null) chips.push(["No reminder", () => null]);

  return (
    <div className="reminder-field">
      <CommitField
        label="Remind me"
        type="datetime-local"
        value={toDateTimeInput(task.remind_at)}
        onCommit={(value) => remind(fromDateTimeInput(value) ?? null)}
        description={hint && reminderHints[hint]}
      />
      <div className="chips">
        {chips.map(([label, at]) => (
          <button key={label} type="button" className="chip chip-sm" onClick={() => remind(at())}>
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
