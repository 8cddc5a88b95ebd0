// The assistant's answer and what each proposed change shows and does. An action comes from outside
// the page, so every key is read for what it is: any of them may be absent, null or of another kind.
import { CalendarPlus, NotebookPen, PenLine, Repeat, type LucideIcon } from "lucide-react";
import { appInfo } from "../../state";
import { planCommands } from "../../commands";
import {
  bucketLabel,
  describeDays,
  formatMinuteOfDay,
  formatMinutes,
  formatReminder,
  fromDateInput,
  fromDateTimeInput,
  priorityInfo,
  statusInfo,
} from "../../tasks";
import { formatDate } from "../../dates";
import type { AssistantAction, AssistantAnswer, Bucket, Priority, RoutineInput, Task, TaskPatch } from "../../types";

export const UNREADABLE_ANSWER = `${appInfo.aiName} answered with something other than a list of changes.`;
export const TASK_GONE = "That task isn't on your list any more.";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The answer when it is an object whose actions are a list of objects; otherwise fails with UNREADABLE_ANSWER. */
export function readAnswer(value: unknown): AssistantAnswer {
  if (!isRecord(value) || !Array.isArray(value.actions) || !value.actions.every(isRecord)) {
    throw new Error(UNREADABLE_ANSWER);
  }
  return value as unknown as AssistantAnswer;
}

/** Present: there and not null. An empty text or a zero is present. */
const present = <T>(value: T | null | undefined): value is T => value !== undefined && value !== null;

/** Present and neither an empty text nor zero: what a patch and the details take. */
const given = <T>(value: T | null | undefined): value is T => present(value) && value !== "" && value !== 0;

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/** The task fields of an action; an absent, empty or zero value never reaches it, so nothing is cleared. */
export function actionPatch(action: AssistantAction): TaskPatch {
  const update = action.type === "update_task";
  const patch: TaskPatch = {};
  if (update && given(action.title)) patch.title = action.title;
  if (given(action.notes)) patch.notes = action.notes;
  if (given(action.status)) patch.status = action.status;
  if (given(action.priority)) patch.priority = action.priority;
  if (given(action.bucket)) patch.bucket = action.bucket;
  if (update && given(action.project)) patch.project = action.project;
  if (given(action.estimate_minutes)) patch.estimate_minutes = action.estimate_minutes;
  const due = fromDateInput(text(action.due_date) ?? "");
  if (due !== undefined) patch.due_at = due;
  const remind = fromDateTimeInput(text(action.remind_at) ?? "");
  if (remind !== undefined) patch.remind_at = remind;
  return patch;
}

/**
 * A routine's reminder minute from "H:MM" or "HH:MM": the first two parts at ":" read as decimal
 * digits (an empty part reads as 0, blanks around a number don't count), else null.
 */
export function readRemindTime(value: unknown): number | null {
  const time = text(value);
  if (time === undefined || !time.includes(":")) return null;
  const [hours, minutes] = time.split(":").map((part) => {
    const digits = part.trim();
    if (digits === "") return 0;
    return /^\d+$/.test(digits) ? Number.parseInt(digits, 10) : undefined;
  });
  return hours === undefined || minutes === undefined ? null : hours * 60 + minutes;
}

export interface ActionView {
  icon: LucideIcon;
  title: string;
  /** The non-empty details, in the order they show. */
  details: string[];
}

const dueDay = (at: number) =>
  formatDate(new Date(at * 1000), { weekday: "short", day: "numeric", month: "short" });

// Status, bucket, priority, due day, reminder, estimate, and the project but for an update.
function fieldDetails(action: AssistantAction, now?: number): string[] {
  const details: string[] = [];
  if (given(action.status)) details.push(statusInfo(action.status).label);
  if (given(action.bucket)) details.push(bucketLabel(action.bucket));
  if (given(action.priority)) details.push(`${priorityInfo(action.priority).label} priority`);
  const due = given(action.due_date) ? fromDateInput(text(action.due_date) ?? "") : undefined;
  if (due !== undefined) details.push(`due ${dueDay(due)}`);
  const remind = given(action.remind_at) ? fromDateTimeInput(text(action.remind_at) ?? "") : undefined;
  if (remind !== undefined) details.push(`reminder ${formatReminder(remind, now).trim()}`);
  if (given(action.estimate_minutes)) details.push(formatMinutes(action.estimate_minutes) ?? "");
  if (action.type !== "update_task" && given(action.project)) details.push(String(action.project));
  return details;
}

const ROUTINE_TIME = /^(\d{1,2}):(\d{2})$/;

/** What a proposal shows. `now` places the reminder's day ("Today", "Thu"); the clock by default. */
export function describeAction(action: AssistantAction, tasks: readonly Task[], now?: number): ActionView {
  const fields = () => fieldDetails(action, now);
  const named = (prefix: string, value: unknown) => `${prefix}${present(value) ? String(value) : ""}`;
  let view: ActionView;
  switch (action.type) {
    case "update_task": {
      const task = tasks.find((t) => t.id === action.task_id);
      view = { icon: PenLine, title: `Change “${task ? task.title : "a task"}”`, details: fields() };
      break;
    }
    case "add_routine": {
      const days = Array.isArray(action.days) ? action.days : [];
      const time = ROUTINE_TIME.exec(text(action.remind_time) ?? "");
      const at = time ? [`at ${formatMinuteOfDay(Number(time[1]) * 60 + Number(time[2]))}`] : [];
      view = { icon: Repeat, title: named("New routine: ", action.title), details: [describeDays(days), ...at, ...fields()] };
      break;
    }
    case "add_note":
      view = { icon: NotebookPen, title: named("Quick note: ", action.notes ?? action.title), details: [] };
      break;
    default:
      view = { icon: CalendarPlus, title: named("New task: ", action.title), details: fields() };
  }
  return { ...view, details: view.details.filter((d) => d !== "") };
}

export type ActionCommands = Pick<typeof planCommands, "create" | "update" | "saveRoutine" | "addNote">;

/**
 * Carries out one action through the planner commands and settles with the last command's result.
 * `tasks` is the list as it stood when the user pressed the button: an update of a task not on it
 * fails without a call. A type the page doesn't know calls nothing.
 */
export async function applyAction(
  action: AssistantAction,
  tasks: readonly Task[],
  commands: ActionCommands = planCommands,
): Promise<unknown> {
  switch (action.type) {
    case "create_task": {
      const bucket = present(action.bucket) ? (action.bucket as Bucket) : undefined;
      const project = present(action.project) ? String(action.project) : undefined;
      const task = await commands.create(present(action.title) ? action.title : "New task", bucket, project);
      // The bucket went with the creation.
      const patch = actionPatch(action);
      delete patch.bucket;
      return Object.keys(patch).length > 0 ? commands.update(task.id, patch) : task;
    }
    case "update_task": {
      const id = action.task_id;
      if (!id || !tasks.some((t) => t.id === id)) throw new Error(TASK_GONE);
      return commands.update(id, actionPatch(action));
    }
    case "add_routine": {
      const routine: RoutineInput = {
        id: null,
        title: present(action.title) ? action.title : "Routine",
        project: present(action.project) ? action.project : "",
        priority: present(action.priority) ? (action.priority as Priority) : "normal",
        estimate_minutes: action.estimate_minutes ?? null,
        days: Array.isArray(action.days) && action.days.length > 0 ? action.days : [1, 2, 3, 4, 5],
        remind_minute: readRemindTime(action.remind_time),
        active: true,
      };
      return commands.saveRoutine(routine);
    }
    case "add_note":
      return commands.addNote(action.notes ?? action.title ?? "");
    default:
      return undefined;
  }
}
