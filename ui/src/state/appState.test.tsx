import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import type { ImportSummary, Task } from "../types";

const toastAdd = vi.fn();
vi.mock("../design/toast", () => ({ toast: { add: (o: unknown) => toastAdd(o), close: vi.fn() } }));

const plan = {
  list: vi.fn(),
  create: vi.fn(),
  update: vi.fn(),
  toggleTimer: vi.fn(),
  remove: vi.fn(),
  quillmarkStatus: vi.fn(),
  quillmarkImport: vi.fn(),
  onUpdated: vi.fn(),
};
vi.mock("../commands", async (original) => ({
  ...(await original<typeof import("../commands")>()),
  planCommands: plan,
}));

const { AppProvider, CLOSED_DRAFT_RETRY_MS, useApp, useNow, describeImport, runFirstImport, projectsOf, sheetTask } = await import("./appState");
const { fieldDraftKey } = await import("./fieldDrafts");
const { startFirstListing } = await import("./firstListing");

const task = (id: number, fields: Partial<Task> = {}): Task =>
  ({ id, title: `Task ${id}`, status: "todo", project: "", timer_started_at: null, ...fields }) as Task;

const wrapper = ({ children }: { children: ReactNode }) => <AppProvider>{children}</AppProvider>;
const titles = () => toastAdd.mock.calls.map(([o]) => (o as { title: string }).title);

let planUpdated: (() => void) | undefined;
const unlisten = vi.fn();

// Reset before each case, not after: the case before unmounts only in the shared cleanup after
// this file's own hooks, and may end its subscription or toast then.
beforeEach(() => {
  for (const fn of Object.values(plan)) fn.mockReset();
  toastAdd.mockReset();
  unlisten.mockReset();
  plan.onUpdated.mockImplementation(async (handler: () => void) => {
    planUpdated = handler;
    return unlisten;
  });
});

async function started(list: Task[]) {
  plan.list.mockResolvedValue(list);
  const hook = renderHook(() => useApp(), { wrapper });
  await waitFor(() => expect(hook.result.current.ready).toBe(true));
  return hook;
}

describe("the task store", () => {
  it("becomes ready with an empty list when the first listing fails, and shows nothing", async () => {
    plan.list.mockRejectedValue("database is locked");
    const { result } = renderHook(() => useApp(), { wrapper });
    await waitFor(() => expect(result.current.ready).toBe(true));
    expect(result.current.actions.tasks).toEqual([]);
    expect(toastAdd).not.toHaveBeenCalled();
  });

  it("takes the listing asked for before the first render, and lists anew after it", async () => {
    plan.list.mockResolvedValueOnce([task(1)]);
    startFirstListing(plan.list);
    startFirstListing(plan.list);
    expect(plan.list).toHaveBeenCalledTimes(1);
    const { result } = renderHook(() => useApp(), { wrapper });
    await waitFor(() => expect(result.current.ready).toBe(true));
    expect(result.current.actions.tasks).toEqual([task(1)]);
    expect(plan.list).toHaveBeenCalledTimes(1);
    plan.list.mockResolvedValue([task(1), task(2)]);
    await act(async () => planUpdated!());
    await waitFor(() => expect(result.current.actions.tasks).toHaveLength(2));
    expect(plan.list).toHaveBeenCalledTimes(2);
  });

  it("lists again on every plan-updated event and ends the subscription when it goes away", async () => {
    const { result, unmount } = await started([task(1)]);
    plan.list.mockResolvedValue([task(1), task(2)]);
    await act(async () => planUpdated!());
    await waitFor(() => expect(result.current.actions.tasks).toHaveLength(2));
    unmount();
    expect(unlisten).toHaveBeenCalled();
  });

  it("ends a subscription that is set up only after the provider went away", async () => {
    // The development double mount unmounts before the first subscription has resolved.
    let subscribed!: (stop: () => void) => void;
    plan.onUpdated.mockImplementation(() => new Promise((resolve) => (subscribed = resolve)));
    plan.list.mockResolvedValue([]);
    const { unmount } = renderHook(() => useApp(), { wrapper });
    unmount();
    expect(unlisten).not.toHaveBeenCalled();
    await act(async () => subscribed(unlisten));
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it("restores the earlier status with Undo after completing", async () => {
    const { result } = await started([task(1, { status: "waiting" })]);
    plan.update.mockImplementation(async (id: number, patch: Partial<Task>) => task(id, patch));
    await act(() => result.current.actions.complete(result.current.actions.tasks![0]));
    // With the task as the page shows it, for the list of what is not stored.
    expect(plan.update).toHaveBeenLastCalledWith(1, { status: "done" }, { owner: "Task 1", running: false });
    expect(result.current.actions.tasks![0].status).toBe("done");
    const done = toastAdd.mock.calls[0][0] as { title: string; tone: string; action: { label: string; onClick: () => void } };
    expect(done).toMatchObject({ title: "Done", description: "Task 1", tone: "success", action: { label: "Undo" } });
    await act(async () => done.action.onClick());
    expect(plan.update).toHaveBeenLastCalledWith(1, { status: "waiting" }, { owner: "Task 1", running: false });
    await waitFor(() => expect(result.current.actions.tasks![0].status).toBe("waiting"));
  });

  it("marks a done task not done as to do, without a toast", async () => {
    const { result } = await started([task(1, { status: "done" })]);
    plan.update.mockImplementation(async (id: number, patch: Partial<Task>) => task(id, patch));
    await act(() => result.current.actions.complete(result.current.actions.tasks![0]));
    expect(plan.update).toHaveBeenCalledWith(1, { status: "todo" }, { owner: "Task 1", running: false });
    expect(toastAdd).not.toHaveBeenCalled();
  });

  it.each<[string, (a: ReturnType<typeof useApp>["actions"]) => Promise<unknown>, keyof typeof plan, string]>([
    ["create", (a) => a.add("New"), "create", "Couldn't add the task"],
    ["update", (a) => a.update(1, { title: "x" }), "update", "Couldn't save the change"],
    ["timer", (a) => a.toggleTimer(1), "toggleTimer", "Couldn't change the timer"],
    ["delete", (a) => a.remove(task(1)), "remove", "Couldn't delete the task"],
    ["completion", (a) => a.complete(task(1)), "update", "Couldn't save the change"],
  ])("shows a failing %s and leaves the list as it was", async (_name, call, command, title) => {
    const { result } = await started([task(1)]);
    plan[command].mockRejectedValue("That task no longer exists.");
    let answer: unknown = "unset";
    await act(async () => {
      answer = await call(result.current.actions);
    });
    expect(answer).toBeUndefined();
    expect(result.current.actions.tasks).toEqual([task(1)]);
    expect(toastAdd).toHaveBeenCalledWith({ title, description: "That task no longer exists.", tone: "danger" });
  });

  it("a save that fails rejects with the failure, tells nothing and leaves the list", async () => {
    const { result } = await started([task(1)]);
    plan.update.mockRejectedValue("database is locked");
    await act(() => expect(result.current.actions.save(1, { notes: "x" })).rejects.toBe("database is locked"));
    expect(result.current.actions.tasks).toEqual([task(1)]);
    expect(toastAdd).not.toHaveBeenCalled();
  });

  it("sends a closed sheet's failed draft again when nothing else changes for a while", async () => {
    const { result } = await started([task(1)]);
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    try {
      // The retry starts with the next list: the one started before the clock was faked is stopped.
      act(() => result.current.actions.put(task(1, { title: "Renamed" })));
      const save = vi.fn(async () => "Yard");
      result.current.fieldDrafts.set(fieldDraftKey(1, "project"), { text: "Yard", base: "", failed: true, again: false, save });
      vi.advanceTimersByTime(CLOSED_DRAFT_RETRY_MS - 1);
      expect(save).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(save.mock.calls).toEqual([["Yard"]]);
      await act(async () => {});
      expect(result.current.fieldDrafts.keys()).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("applies results: appends created, replaces updated, drops deleted", async () => {
    const { result } = await started([task(1), task(2)]);
    plan.create.mockResolvedValue(task(3));
    plan.toggleTimer.mockResolvedValue(task(1, { timer_started_at: 5 }));
    plan.remove.mockResolvedValue(null);
    await act(() => result.current.actions.add("Task 3"));
    await act(() => result.current.actions.toggleTimer(1));
    await act(() => result.current.actions.remove(task(2)));
    expect(result.current.actions.tasks!.map((t) => [t.id, t.timer_started_at])).toEqual([
      [1, 5],
      [3, null],
    ]);
    expect(toastAdd).toHaveBeenLastCalledWith({ title: "Task deleted", description: "Task 2" });
    act(() => result.current.actions.put(task(9)));
    expect(result.current.actions.tasks!.map((t) => t.id)).toEqual([1, 3]);
  });

  it("keeps the opened task after closing, and shows the listed copy while it is listed", async () => {
    const { result } = await started([task(1, { title: "Listed" })]);
    act(() => result.current.openTask(task(1, { title: "Old copy" })));
    expect(sheetTask(result.current.actions.tasks, result.current.openId, result.current.openedTask)!.title).toBe("Listed");
    act(() => result.current.openTask(task(40, { title: "From a report" })));
    expect(sheetTask(result.current.actions.tasks, result.current.openId, result.current.openedTask)!.title).toBe("From a report");
    // An opened copy whose id is not the open one is never shown in its place.
    expect(sheetTask([task(1)], 40, task(41, { title: "Another task" }))).toBeUndefined();
    act(() => result.current.closeTask());
    expect(result.current.openId).toBeUndefined();
    expect(result.current.openedTask!.id).toBe(40);
    expect(sheetTask(result.current.actions.tasks, result.current.openId, result.current.openedTask)).toBeUndefined();
  });

  it("refuses to be read outside its provider", () => {
    const Reader = () => <p>{String(useApp().ready)}</p>;
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Reader />)).toThrow("useApp must be used inside AppProvider");
    vi.mocked(console.error).mockRestore();
    expect(screen.queryByText("true")).toBeNull();
  });
});

describe("projects", () => {
  it("lists each non-empty project once, in locale order, done tasks included", () => {
    const list = [
      task(1, { project: "office" }),
      task(2, { project: "" }),
      task(3, { project: "Billing", status: "done" }),
      task(4, { project: "office" }),
      task(5, { project: "Échelle" }),
    ];
    expect(projectsOf(list)).toEqual(["Billing", "Échelle", "office"]);
  });
});

describe("describeImport", () => {
  const summary = (tasks: number, events: number, notes: number, routines: number): ImportSummary => ({
    tasks,
    events,
    notes,
    routines,
    files: 7,
    skipped: 3,
  });
  it.each<[ImportSummary, string]>([
    [summary(0, 0, 0, 0), "nothing new"],
    [summary(1, 0, 0, 0), "1 task"],
    [summary(2, 0, 1, 4), "2 tasks, 1 note and 4 routines"],
    [summary(3, 1, 2, 0), "3 tasks, 1 event and 2 notes"],
    [summary(0, 2, 0, 1), "2 events and 1 routine"],
  ])("words %o as %s", (counts, words) => {
    expect(describeImport(counts)).toBe(words);
  });
});

describe("the first-start import", () => {
  const refresh = vi.fn();
  beforeEach(() => refresh.mockReset());

  it.each([
    ["no data file", { path: null, imported_at: null }],
    ["an empty path", { path: "", imported_at: null }],
    ["an earlier import", { path: "/home/a/.config/x/workspace-db.json", imported_at: 1700000000 }],
  ])("does not run with %s", async (_name, status) => {
    plan.quillmarkStatus.mockResolvedValue(status);
    await runFirstImport(refresh);
    expect(plan.quillmarkImport).not.toHaveBeenCalled();
    expect(refresh).not.toHaveBeenCalled();
  });

  it.each([
    ["the status", () => plan.quillmarkStatus.mockRejectedValue("poisoned lock: another task failed inside")],
    ["the import", () => plan.quillmarkImport.mockRejectedValue("The Quillmark data file isn't valid: EOF")],
  ])("ends silently when %s fails", async (_name, fail) => {
    plan.quillmarkStatus.mockResolvedValue({ path: "/data/workspace-db.json", imported_at: null });
    fail();
    await runFirstImport(refresh);
    expect(toastAdd).not.toHaveBeenCalled();
    expect(refresh).not.toHaveBeenCalled();
  });

  it("imports, lists again and tells what came over for 12 seconds", async () => {
    plan.quillmarkStatus.mockResolvedValue({ path: "/data/workspace-db.json", imported_at: null });
    plan.quillmarkImport.mockResolvedValue({ tasks: 3, events: 1, notes: 2, routines: 0, files: 4, skipped: 0 });
    await runFirstImport(refresh);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(titles()).toEqual(["Your plan came with you"]);
    expect(toastAdd.mock.calls[0][0]).toMatchObject({
      description: "Brought in 3 tasks, 1 event and 2 notes from the older Quillmark. Its files weren't changed.",
      tone: "success",
      timeout: 12000,
    });
  });
});

describe("useNow", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    [true, 3],
    [false, 0],
  ])("renders again every second only while running (%s)", (running, extra) => {
    vi.useFakeTimers();
    let renders = 0;
    renderHook(() => {
      renders += 1;
      return useNow(running);
    });
    const first = renders;
    for (let second = 0; second < 3; second++) act(() => vi.advanceTimersByTime(1000));
    expect(renders - first).toBe(extra);
  });

  it.each([0, 450, 999])("mounted at %i ms past a second, turns just after each whole second", (past) => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.UTC(2026, 2, 4, 10) + past);
    const turned: number[] = [];
    renderHook(() => {
      const now = useNow(true);
      turned.push(Math.round(now * 1000) % 1000);
    });
    turned.length = 0;
    for (let step = 0; step < 3; step++) act(() => vi.advanceTimersToNextTimer());
    expect(turned).toEqual([0, 0, 0]);
  });
});
