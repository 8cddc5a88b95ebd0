// Records exchanged with the native side, in the JSON shapes its commands write: derived from the
// shapes in records.ts, the one place their keys and value sets are written.
import type { RecordOf, buckets, priorities, taskStatuses } from "./records";

export type TaskStatus = (typeof taskStatuses)[number];
export type Priority = (typeof priorities)[number];
export type Bucket = (typeof buckets)[number];

export type TaskFile = RecordOf<"task_file">;
export type TaskComment = RecordOf<"task_comment">;
export type Task = RecordOf<"task">;

/** Only the keys present change; null clears estimate_minutes, due_at or remind_at. */
export type TaskPatch = Partial<
  Pick<Task, "title" | "notes" | "status" | "priority" | "bucket" | "project" | "estimate_minutes" | "due_at" | "remind_at" | "sort_order">
>;

export type QuickNote = RecordOf<"note">;
export type Routine = RecordOf<"routine">;

/** A routine as the page sends it to be saved: a new one has a null id and no last run. */
export type RoutineInput = Omit<Routine, "id" | "last_run_on"> & { id?: number | null; last_run_on?: string | null };

export type ActivityEntry = RecordOf<"activity_entry">;
export type TimeSpan = RecordOf<"time_span">;
export type Report = RecordOf<"report">;
export type ImportStatus = RecordOf<"import_status">;
export type ImportSummary = RecordOf<"import_summary">;

/** One open task as the assistant sees it. */
export interface AssistantTask {
  id: number;
  title: string;
  status: TaskStatus;
  priority: Priority;
  bucket: Bucket;
  project: string;
  /** Local calendar date "YYYY-MM-DD", or null. */
  due_date: string | null;
}

export interface AssistantRequest {
  message: string;
  /** Local "YYYY-MM-DDTHH:MM (Weekday)". */
  now: string;
  tasks: AssistantTask[];
  projects: string[];
}

export type AssistantActionType = "create_task" | "update_task" | "add_routine" | "add_note";

/** One proposed change; every key may be absent or null. */
export interface AssistantAction {
  type?: AssistantActionType | string | null;
  task_id?: number | null;
  title?: string | null;
  notes?: string | null;
  status?: TaskStatus | null;
  priority?: Priority | null;
  bucket?: Bucket | null;
  project?: string | null;
  due_date?: string | null;
  estimate_minutes?: number | null;
  remind_at?: string | null;
  days?: number[] | null;
  remind_time?: string | null;
  reason?: string | null;
}

export interface AssistantAnswer {
  reply: string;
  actions: AssistantAction[];
}
