// An in-memory stand-in for the native side, so the page can be previewed in a
// plain browser with `?demo` (`?demo=new` starts empty). It follows the native
// rules wherever a view would notice them; nothing is stored.
import type {
  ActivityEntry,
  AssistantAction,
  AssistantAnswer,
  QuickNote,
  Report,
  Routine,
  RoutineInput,
  Task,
  TaskFile,
  TaskPatch,
  TaskStatus,
  TimeSpan,
} from "./types";

const HOUR = 3600;
const DAY = 86400;

const nowSeconds = () => Math.floor(Date.now() / 1000);

/** Whether the address asks for the empty sample plan; read once. */
export const isEmptyDemo: boolean =
  typeof window !== "undefined" && new URLSearchParams(window.location.search).get("demo") === "new";

const STATUS_LABELS: Record<string, string> = {
  todo: "To do",
  in_progress: "In progress",
  waiting: "Waiting",
  done: "Done",
};

const PATCH_KEYS: (keyof TaskPatch)[] = [
  "title",
  "notes",
  "status",
  "priority",
  "bucket",
  "project",
  "estimate_minutes",
  "due_at",
  "remind_at",
  "sort_order",
];

class DemoError extends Error {}

interface State {
  tasks: Task[];
  routines: Routine[];
  notes: QuickNote[];
  activity: ActivityEntry[];
  counter: number;
}

function sampleTask(t0: number, id: number, fields: Partial<Task>): Task {
  return {
    id,
    title: "",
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
    created_at: t0 - 3 * DAY,
    updated_at: t0 - DAY,
    completed_at: null,
    remind_at: null,
    routine_id: null,
    files: [],
    comments: [],
    ...fields,
  };
}

function sampleFile(t0: number, id: number, folder: string, name: string): TaskFile {
  return { id, path: `/Users/demo/${folder}/${name}`, name, added_at: t0 - DAY, exists: true };
}

/** The sample plan placed around t0 (whole seconds). */
export function createDemoState(t0: number, empty: boolean): State {
  if (empty) return { tasks: [], routines: [], notes: [], activity: [], counter: 100 };
  const hillside = "Documents/Clients/Hillside";
  const rows: Partial<Task>[] = [
    {
      title: "Review drainage estimate for Hillside",
      status: "in_progress",
      priority: "high",
      project: "Hillside",
      estimate_minutes: 90,
      tracked_seconds: 2280,
      timer_started_at: t0 - 840,
      due_at: t0 + 3 * HOUR,
      notes: "Check the pipe lengths against Dana's new survey before sending it back.",
      files: [
        sampleFile(t0, 1, hillside, "drainage-estimate-v3.xlsx"),
        sampleFile(t0, 2, hillside, "site-survey.pdf"),
      ],
      comments: [{ id: 1, body: "Survey numbers updated on Monday.", created_at: t0 - DAY }],
    },
    {
      title: "Check site emails",
      project: "Office",
      estimate_minutes: 15,
      routine_id: 1,
      remind_at: t0 + 2 * HOUR,
    },
    {
      title: "Send invoice #1042 to Marta",
      priority: "urgent",
      project: "Billing",
      estimate_minutes: 15,
      due_at: t0 - DAY,
    },
    { title: "Call the landlord about the lease renewal", project: "Personal", estimate_minutes: 20 },
    {
      title: "Sketch the onboarding flow",
      status: "waiting",
      project: "Product",
      estimate_minutes: 60,
      notes: "Waiting for Jonas to send the final copy.",
    },
    {
      title: "Plan Q1 budget",
      bucket: "this_week",
      priority: "high",
      project: "Billing",
      estimate_minutes: 120,
      due_at: t0 + 3 * DAY,
    },
    { title: "Update the portfolio site", bucket: "this_week", project: "Product", estimate_minutes: 45 },
    { title: "Book flights for the conference", bucket: "next_week", project: "Personal", due_at: t0 + 9 * DAY },
    { title: "Archive 2023 project folders", bucket: "backlog", priority: "low" },
    { title: "Try the new label printer", bucket: "backlog", priority: "low" },
    {
      title: "Reply to the Hillside site inspection report",
      status: "done",
      project: "Hillside",
      tracked_seconds: 1500,
      completed_at: t0 - 2 * HOUR,
    },
    { title: "Renew domain", status: "done", tracked_seconds: 300, completed_at: t0 - 5 * HOUR },
  ];
  const tasks = rows.map((fields, i) => sampleTask(t0, 100 + i, fields));
  const routine = (r: Partial<Routine> & Pick<Routine, "id" | "title">): Routine => ({
    project: "",
    priority: "normal",
    estimate_minutes: null,
    days: [1, 2, 3, 4, 5],
    remind_minute: null,
    active: true,
    last_run_on: null,
    ...r,
  });
  return {
    tasks,
    routines: [
      routine({ id: 1, title: "Check site emails", project: "Office", estimate_minutes: 15, remind_minute: 540 }),
      routine({
        id: 2,
        title: "Weekly report to the client",
        project: "Hillside",
        priority: "high",
        estimate_minutes: 45,
        days: [5],
        remind_minute: 840,
      }),
      routine({ id: 3, title: "Back up the project drive", estimate_minutes: 10, days: [1], active: false }),
    ],
    notes: [
      { id: 1, body: "Ask Dana whether the culvert sizes changed after the survey.", created_at: t0 - 2400, done_at: null },
      { id: 2, body: "Idea: monthly summary email for clients", created_at: t0 - 5 * HOUR, done_at: null },
    ],
    activity: [
      { id: 3, at: t0 - 840, task_id: 100, summary: "Moved “Review drainage estimate for Hillside” to In progress" },
      { id: 2, at: t0 - 2 * HOUR, task_id: 110, summary: "Moved “Reply to the Hillside site inspection report” to Done" },
      { id: 1, at: t0 - 5 * HOUR, task_id: 111, summary: "Moved “Renew domain” to Done" },
    ],
    counter: 100 + tasks.length,
  };
}

const copy = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));
const text = (value: unknown): string => (typeof value === "string" ? value : value == null ? "" : String(value));
const isBlank = (value: unknown) => text(value).trim() === "";
const firstChars = (value: string, n: number) => Array.from(value).slice(0, n).join("");

function localDate(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The mock's rules over one state; `now` is read per call. */
export class DemoPlan {
  constructor(
    private state: State,
    private t0: number,
    private now: () => number = nowSeconds,
  ) {}

  private nextId(): number {
    return this.state.counter++;
  }

  private log(taskId: number | null, summary: string): void {
    this.state.activity.unshift({ id: this.nextId(), at: this.now(), task_id: taskId, summary });
  }

  private task(id: unknown): Task {
    const found = this.state.tasks.find((t) => t.id === id);
    if (!found) throw new DemoError("That task no longer exists.");
    return found;
  }

  /** A finished note leaves the demo's list: the native side never sends one. */
  private finishNote(id: unknown): void {
    this.state.notes = this.state.notes.filter((n) => n.id !== id);
  }

  private openNotes(): QuickNote[] {
    return [...this.state.notes];
  }

  private createTask(title: unknown, bucket: unknown, project: unknown): Task {
    if (isBlank(title)) throw new DemoError("Give the task a name.");
    const now = this.now();
    const largest = this.state.tasks.reduce((max, t) => Math.max(max, t.sort_order), 0);
    const trimmed = text(title).trim();
    const task = sampleTask(0, this.nextId(), {
      title: trimmed,
      bucket: (bucket ?? "today") as Task["bucket"],
      project: project == null ? "" : text(project),
      created_at: now,
      updated_at: now,
      sort_order: Math.max(1, largest + 1),
    });
    this.state.tasks.push(task);
    this.log(task.id, `Added “${trimmed}”`);
    return task;
  }

  private updateTask(id: unknown, patch: TaskPatch): Task {
    const task = this.task(id);
    if ("title" in patch && isBlank(patch.title)) throw new DemoError("Give the task a name.");
    const now = this.now();
    const fields = task as unknown as Record<string, unknown>;
    for (const key of PATCH_KEYS) {
      if (key !== "status" && key in patch) fields[key] = patch[key];
    }
    const status = patch.status as TaskStatus | undefined;
    if (status !== undefined && status !== task.status) {
      // Leaving "in_progress" or finishing the task stops its timer and counts its time.
      if ((task.status === "in_progress" || status === "done") && task.timer_started_at != null) {
        task.tracked_seconds += now - task.timer_started_at;
        task.timer_started_at = null;
      }
      // A timer that already runs keeps its start, so no tracked time is lost.
      if (status === "in_progress" && task.timer_started_at == null) task.timer_started_at = now;
      task.completed_at = status === "done" ? now : null;
      this.log(task.id, `Moved “${task.title}” to ${STATUS_LABELS[status] ?? status}`);
      task.status = status;
    }
    task.updated_at = now;
    return task;
  }

  private report(from: number, to: number): Report {
    const now = this.now();
    const tasks = this.state.tasks;
    const projectTasks = tasks.filter((t) => t.project !== "");
    const spans: TimeSpan[] = [];
    const span = (t: Task, start: number, end: number) =>
      spans.push({ task_id: t.id, title: t.title, project: t.project, start, end });
    for (let d = from; d < Math.min(to, now); d += DAY) {
      const date = new Date(d * 1000);
      const weekday = date.getDay();
      if (weekday === 0 || weekday === 6 || projectTasks.length === 0) continue;
      const b = date.getDate();
      for (let k = 0; k <= b % 3; k++) {
        const task = projectTasks[(b + 3 * k) % projectTasks.length];
        const start = d + (9 + 2 * k) * HOUR;
        const end = start + (40 + ((17 * b + 29 * k) % 90)) * 60;
        if (end < now) span(task, start, end);
      }
    }
    for (const task of tasks) {
      const started = task.timer_started_at;
      if (started != null && started < to && now > from) span(task, Math.max(from, started), Math.min(to, now));
    }
    const within = (t: number | null) => t != null && t >= from && t < to;
    const cutoff = Math.min(to, now);
    return {
      from,
      to,
      done: tasks.filter((t) => within(t.completed_at)).sort((a, b) => a.completed_at! - b.completed_at!),
      added: tasks.filter((t) => within(t.created_at)).length,
      spans,
      overdue: tasks
        .filter((t) => t.status !== "done" && t.due_at != null && t.due_at < cutoff)
        .sort((a, b) => a.due_at! - b.due_at!),
    };
  }

  private saveRoutine(input: Partial<RoutineInput>): Routine {
    if (isBlank(input.title)) throw new DemoError("Give the routine a name.");
    const days = Array.isArray(input.days) ? input.days : [];
    if (days.length === 0) throw new DemoError("Pick at least one day.");
    const routine: Routine = {
      id: input.id ?? this.nextId(),
      title: text(input.title).trim(),
      project: text(input.project).trim(),
      priority: input.priority ?? "normal",
      estimate_minutes: input.estimate_minutes ?? null,
      days: [...new Set(days)].sort((a, b) => a - b),
      remind_minute: input.remind_minute ?? null,
      active: input.active ?? true,
      last_run_on: input.last_run_on ?? null,
    };
    if (input.id != null) {
      this.state.routines = this.state.routines.map((r) => (r.id === routine.id ? routine : r));
      return routine;
    }
    this.state.routines.push(routine);
    const today = new Date(this.now() * 1000).getDay();
    if (routine.active && routine.days.includes(today)) {
      const task = this.createTask(routine.title, "today", routine.project);
      task.routine_id = routine.id;
      task.priority = routine.priority;
      task.estimate_minutes = routine.estimate_minutes;
    }
    return routine;
  }

  private assistant(): AssistantAnswer {
    const today = new Date(this.now() * 1000);
    const ahead = (4 - today.getDay() + 7) % 7 || 7;
    const thursday = localDate(new Date(today.getFullYear(), today.getMonth(), today.getDate() + ahead));
    const action = (fields: AssistantAction): AssistantAction => ({
      type: null,
      task_id: null,
      title: null,
      notes: null,
      status: null,
      priority: null,
      bucket: null,
      project: null,
      due_date: null,
      estimate_minutes: null,
      remind_at: null,
      days: null,
      remind_time: null,
      reason: null,
      ...fields,
    });
    const invoice = this.state.tasks.find((t) => t.title.startsWith("Send invoice"));
    const actions = [
      action({
        type: "create_task",
        title: "Meet Dana about the culvert sizes",
        bucket: "this_week",
        project: "Hillside",
        due_date: thursday,
        estimate_minutes: 60,
        remind_at: `${thursday}T13:00`,
        reason: "Meeting on Thursday at 2 PM",
      }),
      ...(invoice
        ? [
            action({
              type: "update_task",
              task_id: invoice.id,
              priority: "urgent",
              bucket: "today",
              reason: "It's overdue, so do it first today",
            }),
          ]
        : []),
      action({
        type: "add_routine",
        title: "Send the weekly report to the client",
        project: "Hillside",
        days: [5],
        remind_time: "14:00",
        estimate_minutes: 45,
        reason: "Every Friday at 2 PM",
      }),
    ];
    const reply = invoice
      ? "I'll put your Thursday meeting with Dana on the plan with a reminder an hour before, move the overdue invoice to the top of today, and add a Friday routine for the weekly client report."
      : "I'll put your Thursday meeting with Dana on the plan with a reminder an hour before and add a Friday routine for the weekly client report.";
    return { reply, actions };
  }

  /** Runs one command at once; throws the native sentences. */
  run(command: string, args: Record<string, unknown>): unknown {
    const s = this.state;
    switch (command) {
      case "plan_list_tasks": {
        const since = this.now() - 14 * DAY;
        return s.tasks
          .filter((t) => t.status !== "done" || (t.completed_at ?? 0) >= since)
          .sort((a, b) => a.sort_order - b.sort_order);
      }
      case "plan_create_task":
        return this.createTask(args.title, args.bucket, args.project);
      case "plan_update_task":
        return this.updateTask(args.id, (args.patch ?? {}) as TaskPatch);
      case "plan_toggle_timer": {
        const task = this.task(args.id);
        const now = this.now();
        if (task.timer_started_at != null) {
          task.tracked_seconds += now - task.timer_started_at;
          task.timer_started_at = null;
        } else {
          task.timer_started_at = now;
        }
        task.updated_at = now;
        return task;
      }
      case "plan_delete_task": {
        const task = this.task(args.id);
        s.tasks = s.tasks.filter((t) => t !== task);
        this.log(null, `Deleted “${task.title}”`);
        return null;
      }
      case "plan_attach_file": {
        const task = this.task(args.id);
        const path = text(args.path);
        const now = this.now();
        if (!task.files.some((f) => f.path === path)) {
          const name = path.slice(path.lastIndexOf("/") + 1);
          task.files.push({ id: this.nextId(), path, name, added_at: now, exists: true });
        }
        task.updated_at = now;
        return task;
      }
      case "plan_detach_file": {
        const task = this.task(args.id);
        task.files = task.files.filter((f) => f.id !== args.fileId);
        task.updated_at = this.now();
        return task;
      }
      case "plan_add_comment": {
        const task = this.task(args.id);
        if (isBlank(args.body)) throw new DemoError("Write something first.");
        const now = this.now();
        task.comments.push({ id: this.nextId(), body: text(args.body).trim(), created_at: now });
        task.updated_at = now;
        return task;
      }
      case "plan_list_notes":
        return this.openNotes();
      case "plan_add_note":
        if (isBlank(args.body)) throw new DemoError("Write something first.");
        s.notes.unshift({ id: this.nextId(), body: text(args.body).trim(), created_at: this.now(), done_at: null });
        return this.openNotes();
      case "plan_finish_note":
        this.finishNote(args.id);
        return this.openNotes();
      case "plan_note_to_task": {
        const note = s.notes.find((n) => n.id === args.id);
        if (!note) throw new DemoError("That note no longer exists.");
        const title = firstChars(note.body.split(/\r?\n/)[0], 140);
        const task = this.createTask(title, "today", undefined);
        if (note.body.trim() !== title.trim()) task.notes = note.body;
        this.finishNote(note.id);
        task.updated_at = this.now();
        return task;
      }
      case "plan_list_routines":
        return [...s.routines].sort((a, b) => a.title.localeCompare(b.title));
      case "plan_save_routine":
        return this.saveRoutine((args.routine ?? {}) as Partial<RoutineInput>);
      case "plan_delete_routine":
        s.routines = s.routines.filter((r) => r.id !== args.id);
        return null;
      case "plan_report":
        return this.report(Number(args.from), Number(args.to));
      case "ai_plan_assistant":
        return this.assistant();
      case "quillmark_status":
        return { path: "/Users/demo/Documents/Velmor Workspace/metadata/workspace-db.json", imported_at: this.t0 - 3600 };
      case "quillmark_import":
        return { tasks: 0, events: 0, notes: 0, routines: 0, files: 0, skipped: 28 };
      case "plan_activity": {
        const limit = typeof args.limit === "number" ? args.limit : 50;
        return s.activity.slice(0, Math.max(0, limit));
      }
      default:
        return null;
    }
  }
}

/** When the main script loaded, in whole seconds; the sample plan is placed around it. */
const T0 = nowSeconds();
let plan: DemoPlan | undefined;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The demo's answer to one command, after the delay a real call would take. */
export async function mockCommand(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  await wait(command === "ai_plan_assistant" ? 740 : 40);
  plan ??= new DemoPlan(createDemoState(T0, isEmptyDemo), T0);
  // Answers are copies, so later changes of the mock never reach what a view holds.
  return copy(plan.run(command, args));
}
