// What a view may do to the task list; the app state provides it.
import type { Bucket, Task, TaskPatch } from "../types";

export interface TaskActions {
  tasks: Task[] | undefined;
  refresh: () => Promise<void>;
  /** A quiet add says nothing when it fails (a send the user did not ask for just now). */
  add: (title: string, bucket?: Bucket, project?: string, options?: { quiet?: boolean }) => Promise<Task | undefined>;
  /** Sends a patch; a failure shows its toast and resolves with nothing. */
  update: (id: number, patch: TaskPatch) => Promise<Task | undefined>;
  /**
   * Sends a patch for a caller that tells its failure itself (a value field tells each text's once,
   * and keeps a text the plan refused apart from one that did not reach it): it rejects, untold.
   */
  save: (id: number, patch: TaskPatch) => Promise<Task>;
  toggleTimer: (id: number) => Promise<Task | undefined>;
  complete: (task: Task) => Promise<void>;
  remove: (task: Task) => Promise<void>;
  put: (task: Task) => void;
}
