// What the user typed into a task's fields and has not stored yet, by task and field: it outlives
// the sheet, so that a sheet opened again shows it and a save that failed after the sheet closed
// goes out again.
import { readableInput, saveUnshown, unsavedValues, type FlushRefusal, type UnsavedValue, type ValueDrafts } from "../design";
import type { Task } from "../types";
import { taskName } from "./taskName";

export type DraftField = "title" | "project" | "notes" | "due_at" | "remind_at";

/** Each field as the sheet labels it; the dates as their inputs write them. */
const FIELDS: Record<DraftField, { label: string; input?: "date" | "datetime-local" }> = {
  title: { label: "Title" },
  project: { label: "Project" },
  notes: { label: "Notes" },
  due_at: { label: "Due", input: "date" },
  remind_at: { label: "Remind me", input: "datetime-local" },
};

/**
 * A field's text that is not stored: whose task, which field, the text in the user's words, and
 * the plan's refusal when it refused it.
 */
export interface UnsavedField {
  task: string;
  field: string;
  text: string;
  refused?: string;
  /** Parts typed that make no value yet: the field alone shows them. */
  partial?: true;
}

export const fieldDraftKey = (taskId: number, field: DraftField) => `${taskId}:${field}`;

const taskOfKey = (key: string) => Number(key.slice(0, key.indexOf(":")));

/**
 * Saves the drafts of listed tasks whose fields are no longer shown: a listing follows a change
 * of the plan, so the write lock that failed them is likely free again. These retries are quiet:
 * nobody asked for them just now, and the failure was told when it first came.
 */
export function saveDraftsOfClosedFields(drafts: ValueDrafts, listed: readonly Task[]): void {
  const ids = new Set(listed.map((task) => task.id));
  for (const key of drafts.keys()) if (ids.has(taskOfKey(key))) saveUnshown(drafts, key, true);
}

/**
 * The drafts not stored, with their tasks' titles (as `tasks` lists them, else as the field showed
 * it when the user typed: the task may have been deleted since) and the fields' labels:
 * those the store holds, and those the plan refused as it was flushed (`refusedNow`), which went
 * with their closed fields.
 */
export function unsavedFields(drafts: ValueDrafts, tasks: readonly Task[], refusedNow: readonly FlushRefusal[] = []): UnsavedField[] {
  const refusals = refusedNow.map(({ key, text, message, owner }): UnsavedValue => ({ key, text, owner, refused: message }));
  return [...unsavedValues(drafts), ...refusals].map(({ key, text, owner, refused, partial }) => {
    const { label, input } = FIELDS[key.slice(key.indexOf(":") + 1) as DraftField];
    const shown = input && !partial ? readableInput(input, text) : text;
    return { task: taskName(tasks, taskOfKey(key), owner), field: label, text: shown, refused, partial };
  });
}

/** Drops a task's drafts, also those on their way: the task is gone. */
export function dropTaskDrafts(drafts: ValueDrafts, taskId: number): void {
  for (const key of drafts.keys()) if (taskOfKey(key) === taskId) drafts.set(key, undefined);
}
