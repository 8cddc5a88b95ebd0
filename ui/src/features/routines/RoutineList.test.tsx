// What the routine dialog sends, and what follows a save.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Routine } from "../../types";

const toastAdd = vi.fn();
vi.mock("../../design/toast", () => ({ toast: { add: toastAdd, close: vi.fn() } }));
const plan = { routines: vi.fn(), saveRoutine: vi.fn(), deleteRoutine: vi.fn() };
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

// The dialog's edits outlive the list (see routineEdits), so each case takes a fresh module.
let RoutineList: typeof import("./RoutineList").RoutineList;
// The page's modules are loaded first with the file's own imports, so that each case's fresh module
// is evaluated from what is loaded already (a few milliseconds). Loaded by the first case's hook
// instead, cold and beside the other files loading theirs, that load took most of the hook's limit.
await import("./RoutineList");

const listed: Routine = {
  id: 7,
  title: "Water the plants",
  project: "Home",
  priority: "low",
  estimate_minutes: 25,
  days: [6, 3],
  remind_minute: null,
  active: true,
  last_run_on: "2025-03-22",
};

const onChanged = vi.fn();

async function mount(routines: Routine[]) {
  plan.routines.mockResolvedValue(routines);
  render(<RoutineList projects={["Home", "Office"]} onChanged={onChanged} />);
  await waitFor(() => expect(plan.routines).toHaveBeenCalledTimes(1));
}

const dialog = () => screen.findByRole("dialog");

beforeEach(async () => {
  for (const mock of [plan.routines, plan.saveRoutine, plan.deleteRoutine, onChanged, toastAdd]) mock.mockReset();
  vi.resetModules();
  ({ RoutineList } = await import("./RoutineList"));
});

describe("saving from the dialog", () => {
  it("sends a new routine with exactly its eight keys, then lists the routines and the tasks again", async () => {
    await mount([]);
    await userEvent.click(await screen.findByRole("button", { name: "Add a routine" }));
    expect(await dialog()).toHaveTextContent("New routine");
    plan.saveRoutine.mockResolvedValue({ ...listed, id: 8 });
    await userEvent.type(screen.getByRole("textbox", { name: "What" }), " Check site emails");
    await userEvent.click(screen.getByRole("button", { name: "Add routine" }));

    expect(plan.saveRoutine).toHaveBeenCalledTimes(1);
    const sent = plan.saveRoutine.mock.calls[0][0];
    expect(Object.keys(sent)).toEqual(["id", "title", "project", "priority", "estimate_minutes", "days", "remind_minute", "active"]);
    // The title goes out as typed: the native side trims it.
    expect(sent).toEqual({
      id: null,
      title: " Check site emails",
      project: "",
      priority: "normal",
      estimate_minutes: null,
      days: [1, 2, 3, 4, 5],
      remind_minute: 540,
      active: true,
    });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(plan.routines).toHaveBeenCalledTimes(2);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it("sends a listed routine whole, its last run and an estimate outside the options included", async () => {
    await mount([listed]);
    await userEvent.click(await screen.findByRole("button", { name: "Edit Water the plants" }));
    expect(await dialog()).toHaveTextContent("Edit routine");
    plan.saveRoutine.mockResolvedValue(listed);
    await userEvent.click(screen.getByRole("button", { name: "Sun" }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(plan.saveRoutine).toHaveBeenCalledWith({ ...listed, days: [6, 3, 0] });
  });

  it("keeps the dialog and the working copy when the save is refused", async () => {
    await mount([listed]);
    await userEvent.click(await screen.findByRole("button", { name: /^Water the plants/ }));
    plan.saveRoutine.mockRejectedValue("Pick a reminder time within the day.");
    const title = screen.getByRole("textbox", { name: "What" });
    await userEvent.type(title, " daily");
    await userEvent.keyboard("{Enter}");

    expect(toastAdd).toHaveBeenCalledWith({
      title: "Couldn't save the routine",
      description: "Pick a reminder time within the day.",
      tone: "danger",
    });
    expect(await dialog()).toBeInTheDocument();
    expect(title).toHaveValue("Water the plants daily");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
    expect(plan.routines).toHaveBeenCalledTimes(1);
    expect(onChanged).not.toHaveBeenCalled();
  });

  it("sends once while its save waits, then again with what was entered meanwhile, and closes with all of it", async () => {
    await mount([]);
    await userEvent.click(await screen.findByRole("button", { name: "Add a routine" }));
    let answer = (_routine: Routine) => {};
    plan.saveRoutine
      .mockImplementationOnce(() => new Promise((done) => (answer = done)))
      .mockImplementation((routine) => Promise.resolve({ ...listed, ...routine }));
    await userEvent.type(screen.getByRole("textbox", { name: "What" }), "Stretch{Enter}{Enter}");
    await userEvent.click(screen.getByRole("button", { name: "Add routine" }));
    expect(plan.saveRoutine).toHaveBeenCalledTimes(1);
    await userEvent.type(screen.getByRole("combobox", { name: "Project" }), "Home");
    answer({ ...listed, id: 8, title: "Stretch", project: "" });

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    // The second save changes the routine the first one added.
    expect(plan.saveRoutine.mock.calls.map(([sent]) => [sent.id, sent.title, sent.project])).toEqual([
      [null, "Stretch", ""],
      [8, "Stretch", "Home"],
    ]);
  });
});

describe("a dialog closed while its save waits", () => {
  // Each way the dialog offers to close it.
  const closings: [string, () => Promise<unknown>][] = [
    ["Escape", () => userEvent.keyboard("{Escape}")],
    ["Cancel", () => userEvent.click(screen.getByRole("button", { name: "Cancel" }))],
    ["the scrim", () => userEvent.click(document.querySelector<HTMLElement>(".qlm-scrim")!)],
  ];

  /** Opens a new routine, types its title and project, saves it with its answer held, and closes the dialog. */
  async function savedThenClosed(close: () => Promise<unknown>) {
    await mount([]);
    await userEvent.click(await screen.findByRole("button", { name: "Add a routine" }));
    const answer: { ok: (routine: Routine) => void; fail: (error: string) => void } = { ok: () => {}, fail: () => {} };
    plan.saveRoutine.mockImplementationOnce(() => new Promise((ok, fail) => Object.assign(answer, { ok, fail })));
    await userEvent.type(screen.getByRole("textbox", { name: "What" }), "Stretch");
    await userEvent.type(screen.getByRole("combobox", { name: "Project" }), "Home");
    await userEvent.click(screen.getByRole("button", { name: "Add routine" }));
    await close();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    return answer;
  }

  it.each(closings)("comes back with its working copy when the save fails (closed by %s)", async (_how, close) => {
    const answer = await savedThenClosed(close);
    answer.fail("database is locked");

    expect(await dialog()).toHaveTextContent("New routine");
    const title = screen.getByRole("textbox", { name: "What" });
    expect(title).toHaveValue("Stretch");
    expect(screen.getByRole("combobox", { name: "Project" })).toHaveValue("Home");
    await waitFor(() => expect(title).toHaveFocus());
    expect(toastAdd).toHaveBeenCalledTimes(1);
    expect(toastAdd).toHaveBeenCalledWith({ title: "Couldn't save the routine", description: "database is locked", tone: "danger" });

    // Saved again from there, it is the same copy that goes out.
    plan.saveRoutine.mockResolvedValue({ ...listed, id: 8, title: "Stretch", project: "Home" });
    await userEvent.click(screen.getByRole("button", { name: "Add routine" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(plan.saveRoutine.mock.calls.map(([sent]) => [sent.id, sent.title, sent.project])).toEqual([
      [null, "Stretch", "Home"],
      [null, "Stretch", "Home"],
    ]);
  });

  it.each(closings)("just stores when the save goes through (closed by %s)", async (_how, close) => {
    const answer = await savedThenClosed(close);
    answer.ok({ ...listed, id: 8, title: "Stretch", project: "Home" });

    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    expect(plan.routines).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(plan.saveRoutine).toHaveBeenCalledTimes(1);
    // The next new routine starts from the defaults.
    await userEvent.click(screen.getByRole("button", { name: "New routine" }));
    expect(screen.getByRole("textbox", { name: "What" })).toHaveValue("");
  });
});
