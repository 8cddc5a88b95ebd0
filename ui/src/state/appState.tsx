// The page's one store of the plan's tasks and of the task open in the sheet.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { errorToast, planCommands, withFailureToast, type WriteShown } from "../commands";
import { createDraftStore, useSubscription, type ValueDraft, type ValueDrafts } from "../design";
import { toast } from "../design/toast";
import type { TaskActions } from "../tasks/taskActions";
import { dropTaskDrafts, saveDraftsOfClosedFields } from "./fieldDrafts";
import { takeFirstListing } from "./firstListing";
import type { Bucket, ImportSummary, Task, TaskPatch } from "../types";

export const appInfo = {
  name: "Quillmark",
  company: "Brindlex",
  aiName: "Quillmark AI",
  supportUrl: "https://brindlex.example/contact",
} as const;

/** Tells that a change of a task failed: every failed edit's toast. */
export const tellChangeFailed = errorToast("Couldn't save the change");

/** The task list and its actions; `drafts` holds what was typed into the tasks' fields and not stored yet. */
export function useTasks(drafts: ValueDrafts): TaskActions {
  const [tasks, setTasks] = useState<Task[] | undefined>(undefined);
  // What the page shows of a task a change is asked for: the list of what is not stored names the
  // change by it once the task is gone, and a timer by whether it ran.
  const listed = useRef(tasks);
  listed.current = tasks;
  const shownOf = useCallback((id: number): WriteShown => {
    const task = listed.current?.find((t) => t.id === id);
    return task ? { owner: task.title, running: task.timer_started_at != null } : {};
  }, []);

  const refresh = useCallback(
    () =>
      takeFirstListing(planCommands.list).then(
        (list) => {
          setTasks(list);
          saveDraftsOfClosedFields(drafts, list);
        },
        () => setTasks([]),
      ),
    [drafts],
  );

  const put = useCallback((task: Task) => {
    setTasks((list) => list?.map((t) => (t.id === task.id ? task : t)));
  }, []);

  const add = useCallback((title: string, bucket?: Bucket, project?: string, options?: { quiet?: boolean }) => {
    const added = planCommands.create(title, bucket, project).then((task) => {
      setTasks((list) => [...(list ?? []), task]);
      return task;
    });
    return options?.quiet ? added.catch(() => undefined) : withFailureToast("Couldn't add the task", () => added);
  }, []);

  // Puts the task a command answers with into the list.
  const putAnswer = useCallback(
    (call: Promise<Task>) =>
      call.then((task) => {
        put(task);
        return task;
      }),
    [put],
  );

  const save = useCallback((id: number, patch: TaskPatch) => putAnswer(planCommands.update(id, patch, shownOf(id))), [putAnswer, shownOf]);

  const update = useCallback(
    (id: number, patch: TaskPatch) =>
      save(id, patch).catch((error: unknown) => {
        tellChangeFailed(error);
        return undefined;
      }),
    [save],
  );

  const toggleTimer = useCallback(
    (id: number) => withFailureToast("Couldn't change the timer", () => putAnswer(planCommands.toggleTimer(id, shownOf(id)))),
    [putAnswer, shownOf],
  );

  const complete = useCallback(
    async (task: Task) => {
      const markDone = task.status !== "done";
      const before = task.status;
      const done = await update(task.id, { status: markDone ? "done" : "todo" });
      if (!done || !markDone) return;
      toast.add({
        title: "Done",
        description: task.title,
        tone: "success",
        action: { label: "Undo", onClick: () => void update(task.id, { status: before }) },
      });
    },
    [update],
  );

  const remove = useCallback(async (task: Task) => {
    await withFailureToast("Couldn't delete the task", async () => {
      await planCommands.remove(task.id, { owner: task.title });
      setTasks((list) => list?.filter((t) => t.id !== task.id));
      dropTaskDrafts(drafts, task.id);
      toast.add({ title: "Task deleted", description: task.title });
    });
  }, [drafts]);

  return useMemo(
    () => ({ tasks, refresh, add, save, update, toggleTimer, complete, remove, put }),
    [tasks, refresh, add, save, update, toggleTimer, complete, remove, put],
  );
}

/** The task the sheet shows: the listed copy, else the one it was opened with. */
export function sheetTask(tasks: Task[] | undefined, openId: number | undefined, openedTask: Task | undefined) {
  if (openId === undefined) return undefined;
  return tasks?.find((t) => t.id === openId) ?? (openedTask?.id === openId ? openedTask : undefined);
}

/** Distinct non-empty projects of all listed tasks, in locale order. */
export function projectsOf(tasks: Task[] | undefined): string[] {
  const names = new Set((tasks ?? []).map((t) => t.project).filter((p) => p !== ""));
  return [...names].sort((a, b) => a.localeCompare(b));
}

export interface AppValue {
  ready: boolean;
  actions: TaskActions;
  projects: string[];
  openTask: (task: Task) => void;
  openId: number | undefined;
  closeTask: () => void;
  openedTask: Task | undefined;
  /** What was typed into the tasks' fields and not stored yet, by `fieldDraftKey`. */
  fieldDrafts: ValueDrafts;
}

const AppContext = createContext<AppValue | undefined>(undefined);

/** How often the unsaved drafts of closed sheets are sent again while nothing else changes. */
export const CLOSED_DRAFT_RETRY_MS = 30_000;

export function AppProvider({ children }: { children: ReactNode }) {
  const [fieldDrafts] = useState(() => createDraftStore<ValueDraft>());
  const actions = useTasks(fieldDrafts);
  const { refresh, tasks } = actions;
  const [openId, setOpenId] = useState<number | undefined>(undefined);
  const [openedTask, setOpenedTask] = useState<Task | undefined>(undefined);

  useEffect(() => void refresh(), [refresh]);
  useSubscription(useCallback(() => planCommands.onUpdated(() => void refresh()), [refresh]));

  // A draft whose save failed after its sheet closed goes out again after the next listing, and also
  // now and then: the process that held the write lock may let it go without writing, and then no
  // listing comes.
  useEffect(() => {
    if (!tasks) return undefined;
    const timer = setInterval(() => saveDraftsOfClosedFields(fieldDrafts, tasks), CLOSED_DRAFT_RETRY_MS);
    return () => clearInterval(timer);
  }, [fieldDrafts, tasks]);

  const openTask = useCallback((task: Task) => {
    setOpenedTask(task);
    setOpenId(task.id);
  }, []);
  const closeTask = useCallback(() => setOpenId(undefined), []);
  const projects = useMemo(() => projectsOf(tasks), [tasks]);

  const value = useMemo<AppValue>(
    () => ({ ready: tasks !== undefined, actions, projects, openTask, openId, closeTask, openedTask, fieldDrafts }),
    [tasks, actions, projects, openTask, openId, closeTask, openedTask, fieldDrafts],
  );
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useApp(): AppValue {
  const value = useContext(AppContext);
  if (!value) throw new Error("useApp must be used inside AppProvider");
  return value;
}

export { useNow } from "../tasks/useNow";

/** "3 tasks, 1 event and 2 notes"; "nothing new" when every count is 0. */
export function describeImport(summary: ImportSummary): string {
  const parts = (
    [
      [summary.tasks, "task"],
      [summary.events, "event"],
      [summary.notes, "note"],
      [summary.routines, "routine"],
    ] as const
  )
    .filter(([count]) => count > 0)
    .map(([count, word]) => `${count} ${word}${count === 1 ? "" : "s"}`);
  if (parts.length === 0) return "nothing new";
  if (parts.length === 1) return parts[0];
  return `${parts.slice(0, -1).join(", ")} and ${parts[parts.length - 1]}`;
}

/** Brings over the older organizer's plan once, when it exists and was never imported. */
export async function runFirstImport(refresh: () => unknown): Promise<void> {
  let summary: ImportSummary;
  try {
    const status = await planCommands.quillmarkStatus();
    if (!status?.path || status.imported_at != null) return;
    summary = await planCommands.quillmarkImport();
  } catch {
    // Declined or failed silently; Settings offers the import again.
    return;
  }
  void refresh();
  toast.add({
    title: "Your plan came with you",
    description: `Brought in ${describeImport(summary)} from the older Quillmark. Its files weren't changed.`,
    tone: "success",
    timeout: 12000,
  });
}
