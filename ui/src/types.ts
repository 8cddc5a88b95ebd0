// Records exchanged with the native side, in the JSON shapes its commands write.
// Instants are whole seconds since the Unix epoch.

export type TaskStatus = "todo" | "in_progress" | "waiting" | "done";
export type Priority = "low" | "normal" | "high" | "urgent";
export type Bucket = "today" | "this_week" | "next_week" | "backlog";

export interface TaskFile {
  id: number;
  path: string;
  name: string;
  added_at: number;
  exists: boolean;
}

export interface TaskComment {
  id: number;
  body: string;
  created_at: number;
}

export interface Task {
  id: number;
  title: string;
  notes: string;
  status: TaskStatus;
  priority: Priority;
  bucket: Bucket;
  project: string;
  estimate_minutes: number | null;
  tracked_seconds: number;
  timer_started_at: number | null;
  due_at: number | null;
  sort_order: number;
  created_at: number;
  updated_at: number;
  completed_at: number | null;
  remind_at: number | null;
  routine_id: number | null;
  files: TaskFile[];
  comments: TaskComment[];
}

/** Only the keys present change; null clears estimate_minutes, due_at or remind_at. */
export interface TaskPatch {
  title?: string;
  notes?: string;
  status?: TaskStatus;
  priority?: Priority;
  bucket?: Bucket;
  project?: string;
  estimate_minutes?: number | null;
  due_at?: number | null;
  remind_at?: number | null;
  sort_order?: number;
}

export interface QuickNote {
  id: number;
  body: string;
  created_at: number;
  done_at: number | null;
}

export interface Routine {
  id?: number | null;
  title: string;
  project: string;
  priority: Priority;
  estimate_minutes: number | null;
  /** Weekdays, 0 = Sunday to 6 = Saturday. */
  days: number[];
  /** Minute of the local day, 0 to 1439. */
  remind_minute: number | null;
  active: boolean;
  last_run_on: string | null;
}

/** A routine as the page sends it to be saved: a new one has a null id and no last run. */
export type RoutineInput = Omit<Routine, "last_run_on"> & { last_run_on?: string | null };

export interface ActivityEntry {
  id: number;
  at: number;
  task_id: number | null;
  summary: string;
}

export interface TimeSpan {
  task_id: number;
  title: string;
  project: string;
  start: number;
  end: number;
}

export interface Report {
  from: number;
  to: number;
  done: Task[];
  added: number;
  spans: TimeSpan[];
  overdue: Task[];
}

export interface ImportStatus {
  path: string | null;
  imported_at: number | null;
}

export interface ImportSummary {
  tasks: number;
  events: number;
  notes: number;
  routines: number;
  files: number;
  skipped: number;
}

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
