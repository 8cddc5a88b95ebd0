// What the user typed into a task's fields and has not stored yet, by task and field: it outlives
// the sheet, so that a sheet opened again shows it and a save that failed after the sheet closed
// goes out again.
import { readableInput, revertValue, saveUnshown, unsavedValues, type ValueDrafts } from "../design";
import type { Task } from "../types";

export type DraftField = "title" | "project" | "notes" | "due_at" | "remind_at";

/** Each field as the sheet labels it; the dates as their inputs write them. */
const FIELDS: Record<DraftField, { label: string; input?: "date" | "datetime-local" }> = {
  title: { label: "Title" },
  project: { label: "Project" },
  notes: { label: "Notes" },
  due_at: { label: "Due", input: "date" },
  remind_at: { label: "Remind me", input: "datetime-local" },
};

/** A field's text that is not stored: whose task, which field, and the text in the user's words. */
export interface UnsavedField {
  task: string;
  field: string;
  text: string;
}

export const fieldDraftKey = (taskId: number, field: DraftField) => `${taskId}:${field}`;

const taskOfKey = (key: string) => Number(key.slice(0, key.indexOf(":")));

/**
 * Saves the drafts of listed tasks whose fields are no longer shown: a listing follows a change
 * of the plan, so the write lock that failed them is likely free again. These retries are quiet:
 * one refused for good (a blank title) would otherwise raise its toast at every listing.
 */
export function saveDraftsOfClosedFields(drafts: ValueDrafts, listed: readonly Task[]): void {
  const ids = new Set(listed.map((task) => task.id));
  for (const key of drafts.keys()) if (ids.has(taskOfKey(key))) saveUnshown(drafts, key, true);
}

/** The drafts not stored, with their tasks' titles (as `tasks` lists them) and the fields' labels. */
export function unsavedFields(drafts: ValueDrafts, tasks: readonly Task[]): UnsavedField[] {
  return unsavedValues(drafts).map(({ key, text }) => {
    const { label, input } = FIELDS[key.slice(key.indexOf(":") + 1) as DraftField];
    const task = tasks.find((t) => t.id === taskOfKey(key));
    return { task: task?.title ?? "A task", field: label, text: input ? readableInput(input, text) : text };
  });
}

/** Drops a task's drafts: the task is gone. */
export function dropTaskDrafts(drafts: ValueDrafts, taskId: number): void {
  for (const key of drafts.keys()) if (taskOfKey(key) === taskId) revertValue(drafts, key);
}
