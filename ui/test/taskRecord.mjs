// A task record as the native side sends it, for the tests of the page and of its browser harness.

/** A full `Task` with the given fields over plain defaults: an open, normal task in "today". */
export function taskRecord(id, fields = {}) {
  return {
    id,
    title: `Task ${id}`,
    notes: "",
    status: "todo",
    priority: "normal",
    bucket: "today",
    project: "",
    estimate_minutes: null,
    tracked_seconds: 0,
    timer_started_at: null,
    due_at: null,
    sort_order: id,
    created_at: 0,
    updated_at: 0,
    completed_at: null,
    remind_at: null,
    routine_id: null,
    files: [],
    comments: [],
    ...fields,
  };
}
