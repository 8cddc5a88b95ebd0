// The records the native side sends: each one's keys, the kind of each value and the value sets.
// The record types in types.ts are derived from here; test/nativeRecords.json holds the same as the
// native suite reads it from a real plan file, and the page's suite checks this module, the demo
// plan and the test fixtures against that file.
//
// A kind is "string", "number", "boolean", "null", a value set's name, another record's name, or
// "<kind>[]" for an array; "a|b" is either. Instants are whole seconds since the Unix epoch.

export const taskStatuses = ["todo", "in_progress", "waiting", "done"] as const;
export const priorities = ["low", "normal", "high", "urgent"] as const;
export const buckets = ["today", "this_week", "next_week", "backlog"] as const;

/** The value sets by the name a kind gives them. */
export const valueSets = { status: taskStatuses, priority: priorities, bucket: buckets } as const;

export const recordShapes = {
  task: {
    id: "number",
    title: "string",
    notes: "string",
    status: "status",
    priority: "priority",
    bucket: "bucket",
    project: "string",
    estimate_minutes: "number|null",
    tracked_seconds: "number",
    timer_started_at: "number|null",
    due_at: "number|null",
    sort_order: "number",
    created_at: "number",
    updated_at: "number",
    completed_at: "number|null",
    remind_at: "number|null",
    routine_id: "number|null",
    files: "task_file[]",
    comments: "task_comment[]",
  },
  task_file: { id: "number", path: "string", name: "string", added_at: "number", exists: "boolean" },
  task_comment: { id: "number", body: "string", created_at: "number" },
  // The lists the page gets hold only open notes.
  note: { id: "number", body: "string", created_at: "number", done_at: "null" },
  routine: {
    id: "number",
    title: "string",
    project: "string",
    priority: "priority",
    estimate_minutes: "number|null",
    // Weekdays, 0 = Sunday to 6 = Saturday.
    days: "number[]",
    // Minute of the local day, 0 to 1439.
    remind_minute: "number|null",
    active: "boolean",
    // The local date "YYYY-MM-DD" of the routine's last run.
    last_run_on: "string|null",
  },
  activity_entry: { id: "number", at: "number", task_id: "number|null", summary: "string" },
  report: {
    from: "number",
    to: "number",
    done: "task[]",
    added: "number",
    spans: "time_span[]",
    overdue: "task[]",
  },
  time_span: { task_id: "number", title: "string", project: "string", start: "number", end: "number" },
  import_status: { path: "string|null", imported_at: "number|null" },
  import_summary: {
    tasks: "number",
    events: "number",
    notes: "number",
    routines: "number",
    files: "number",
    skipped: "number",
  },
} as const;

export type RecordName = keyof typeof recordShapes;
type ValueSetName = keyof typeof valueSets;

/** The TypeScript type a kind stands for. */
type KindType<K extends string> = K extends `${infer A}|${infer B}`
  ? KindType<A> | KindType<B>
  : K extends `${infer E}[]`
    ? KindType<E>[]
    : K extends "string"
      ? string
      : K extends "number"
        ? number
        : K extends "boolean"
          ? boolean
          : K extends "null"
            ? null
            : K extends ValueSetName
              ? (typeof valueSets)[K][number]
              : K extends RecordName
                ? RecordOf<K>
                : never;

/** A record's type, from its shape. */
export type RecordOf<N extends RecordName> = {
  -readonly [Key in keyof (typeof recordShapes)[N]]: KindType<(typeof recordShapes)[N][Key] & string>;
};
