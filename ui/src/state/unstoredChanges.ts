// The writes the plan has not taken, in the page's words, for the list of what is not stored: one
// wording for every command that writes, from what it sends and what the page showed of what it
// changes. A task is named by its title now.
import { readableInput } from "../design";
import { unstoredWrites, type PlanWrite } from "../commands";
import { bucketLabel, formatMinutes, priorityInfo, statusInfo, toDateInput, toDateTimeInput } from "../tasks";
import type { RoutineInput, Task, TaskPatch } from "../types";
import { aboutTask, taskName } from "./taskName";

/** A change the plan has not stored: where it was made, and the user's text or what it does. */
export interface UnstoredChange {
  where: string;
  /** What the user typed, shown as their words. */
  text?: string;
  /** What the change does, in the page's words. */
  change?: string;
}

/** A patch's field as the sheet labels it, and its new value in the page's words. */
function fieldChange<K extends keyof TaskPatch>(key: K, value: TaskPatch[K]): Omit<UnstoredChange, "where"> & { label: string } {
  const patch = { [key]: value } as TaskPatch;
  switch (key) {
    case "title":
      return { label: "Title", text: patch.title };
    case "notes":
      return { label: "Notes", text: patch.notes };
    case "project":
      return { label: "Project", text: patch.project };
    case "status":
      return { label: "Status", change: statusInfo(patch.status ?? "").label };
    case "priority":
      return { label: "Priority", change: priorityInfo(patch.priority ?? "").label };
    case "bucket":
      return { label: "When", change: bucketLabel(patch.bucket ?? "") };
    case "estimate_minutes":
      return { label: "Estimate", change: formatMinutes(patch.estimate_minutes) ?? "No estimate" };
    case "due_at":
      return { label: "Due", change: patch.due_at == null ? "No due day" : readableInput("date", toDateInput(patch.due_at)) };
    case "remind_at":
      return { label: "Remind me", change: patch.remind_at == null ? "No reminder" : readableInput("datetime-local", toDateTimeInput(patch.remind_at)) };
    default:
      return { label: "Order", change: "Moved" };
  }
}

/** A path's last part, as the plan names an attached file. */
const fileName = (path: string) => path.split(/[\\/]/).filter((part) => part !== "").pop() ?? path;

function describe({ cmd, args, shown }: PlanWrite, tasks: readonly Task[]): UnstoredChange[] {
  const id = args.id as number;
  const task = () => taskName(tasks, id, shown.owner);
  const of = (where: string) => `${where} · ${task()}`;
  switch (cmd) {
    case "plan_update_task":
      return Object.entries(args.patch as TaskPatch).map(([key, value]) => {
        const { label, ...said } = fieldChange(key as keyof TaskPatch, value as never);
        return { where: of(label), ...said };
      });
    case "plan_toggle_timer": {
      const running = shown.running ?? tasks.find((t) => t.id === id)?.timer_started_at != null;
      return [{ where: of("Timer"), change: running ? "Paused" : "Started" }];
    }
    case "plan_delete_task":
      return [{ where: of("Task"), change: "Deleted" }];
    case "plan_attach_file":
      return [{ where: of("Files"), change: `Attached ${fileName(args.path as string)}` }];
    case "plan_detach_file": {
      const file = tasks.find((t) => t.id === id)?.files.find((f) => f.id === args.fileId);
      return [{ where: of("Files"), change: `Removed ${file?.name ?? "a file"}` }];
    }
    case "plan_add_comment":
      return [{ where: aboutTask("Update on", task()), text: args.body as string }];
    case "plan_create_task":
      return [{ where: "New task", text: args.title as string }];
    case "plan_add_note":
      return [{ where: "Quick note", text: args.body as string }];
    case "plan_finish_note":
      return [{ where: "Quick note", text: shown.owner, change: "Cleared" }];
    case "plan_note_to_task":
      return [{ where: "Quick note", text: shown.owner, change: "Made a task" }];
    case "plan_save_routine": {
      // The dialog's saves are its edit's to name: a listed routine saved otherwise was switched.
      const routine = args.routine as RoutineInput;
      if (routine.id == null) return [{ where: "New routine", text: routine.title }];
      return [{ where: "Routine", text: routine.title, change: routine.active ? "Turned on" : "Paused" }];
    }
    case "plan_delete_routine":
      return [{ where: "Routine", text: shown.owner, change: "Deleted" }];
    case "quillmark_import":
      return [{ where: "Older Quillmark", change: "Its plan brought over" }];
    default:
      return [{ where: cmd, change: "Not stored" }];
  }
}

/** Every write the plan has not taken, on its way or failed, in the page's words. */
export const unstoredChanges = (tasks: readonly Task[]): UnstoredChange[] => unstoredWrites().flatMap((write) => describe(write, tasks));

/**
 * Whether a write that failed is still wanted: a timer toggled from running or stopped, as the
 * page showed it, is no longer once the plan's timer stands otherwise (another write or another
 * program got it there); toggled again, it would undo what the user asked for.
 */
export function stillWanted({ cmd, args, shown }: PlanWrite, tasks: readonly Task[]): boolean {
  if (cmd !== "plan_toggle_timer" || shown.running === undefined) return true;
  const task = tasks.find((t) => t.id === args.id);
  return task === undefined || (task.timer_started_at != null) === shown.running;
}
