// What a view may do to the task list; the app state provides it.
import type { Bucket, Task, TaskPatch } from "../types";

export interface TaskActions {
  tasks: Task[] | undefined;
  refresh: () => Promise<void>;
  /** A quiet add says nothing when it fails (a send the user did not ask for just now). */
  add: (title: string, bucket?: Bucket, project?: string, options?: { quiet?: boolean }) => Promise<Task | undefined>;
  /** A quiet update says nothing when it fails (a retry the user did not ask for just now). */
  update: (id: number, patch: TaskPatch, options?: { quiet?: boolean }) => Promise<Task | undefined>;
  toggleTimer: (id: number) => Promise<Task | undefined>;
  complete: (task: Task) => Promise<void>;
  remove: (task: Task) => Promise<void>;
  put: (task: Task) => void;
}
