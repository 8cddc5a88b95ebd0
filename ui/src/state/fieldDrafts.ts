// What the user typed into a task's fields and has not stored yet, by task and field: it outlives
// the sheet, so that a sheet opened again shows it and a save that failed after the sheet closed
// goes out again.
import { saveUnshown, type ValueDrafts } from "../design";
import type { Task } from "../types";

export type DraftField = "title" | "project" | "notes" | "due_at" | "remind_at";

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

/** Drops a task's drafts, also those on their way: the task is gone. */
export function dropTaskDrafts(drafts: ValueDrafts, taskId: number): void {
  for (const key of drafts.keys()) if (taskOfKey(key) === taskId) drafts.set(key, undefined);
}
