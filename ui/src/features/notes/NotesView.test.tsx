// What Notes opens goes through the app state, and what fails is shown without losing anything.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ToastOptions } from "../../design/toast";
import type { ActivityEntry, QuickNote } from "../../types";
import { openedProbe } from "../../../test/openedProbe";
import { taskRecord } from "../../../test/taskRecord.mjs";

const toastAdd = vi.fn<(options: ToastOptions) => string>();
vi.mock("../../design/toast", () => ({ toast: { add: (o: ToastOptions) => toastAdd(o), close: vi.fn() } }));
const plan = {
  list: vi.fn(),
  notes: vi.fn(),
  addNote: vi.fn(),
  finishNote: vi.fn(),
  noteToTask: vi.fn(),
  activity: vi.fn(),
  onUpdated: vi.fn(async () => () => {}),
};
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

const { AppProvider, useApp } = await import("../../state/appState");
const { Opened, opened } = openedProbe(useApp);
const { NotesView } = await import("./NotesView");

const listed = taskRecord(7, { title: "Call the bank" });
const note = (id: number, body: string): QuickNote => ({ id, body, created_at: 1_700_000_000, done_at: null });
const entry = (id: number, task_id: number | null, summary: string): ActivityEntry => ({
  id,
  at: 1_700_000_000,
  task_id,
  summary,
});

const panel = (title: string) => screen.getByRole("heading", { name: title }).closest("section")!;
const notesList = () => panel("Quick notes");
const activityPanel = () => panel("Activity");

async function mount() {
  render(
    <AppProvider>
      <NotesView />
      <Opened />
    </AppProvider>,
  );
  await screen.findByRole("heading", { name: "Quick notes" });
}

beforeEach(() => {
  for (const fn of [toastAdd, plan.list, plan.notes, plan.addNote, plan.finishNote, plan.noteToTask, plan.activity]) {
    fn.mockReset();
  }
  plan.list.mockResolvedValue([listed]);
  plan.notes.mockResolvedValue([note(1, "Ask about the lease"), note(2, "Buy stamps")]);
  plan.activity.mockResolvedValue([
    entry(3, 7, "Moved “Call the bank” to In progress"),
    entry(2, 99, "Moved “Old errand” to Done"),
    entry(1, null, "Deleted “Spam”"),
  ]);
});

describe("what Notes opens", () => {
  it("opens the task of an activity entry whose task is listed; the others are plain text", async () => {
    await mount();
    const activity = activityPanel();
    await within(activity).findByText("Deleted “Spam”");
    expect(within(activity).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "Moved “Call the bank” to In progress",
    ]);
    expect(opened()).toBe("");
    await userEvent.click(within(activity).getByRole("button", { name: "Moved “Call the bank” to In progress" }));
    expect(opened()).toBe("7 Call the bank");
  });

  it("opens the task a note became from the toast's Open", async () => {
    await mount();
    const made = taskRecord(12, { title: "Buy stamps" });
    plan.noteToTask.mockResolvedValue(made);
    plan.list.mockResolvedValue([listed, made]);
    const row = (await within(notesList()).findByText("Buy stamps")).closest("li")!;
    await userEvent.click(within(row).getByRole("button", { name: "Make it a task for today" }));
    await waitFor(() => expect(toastAdd).toHaveBeenCalled());
    const shown = toastAdd.mock.calls[0][0];
    expect(shown).toMatchObject({ title: "Added to today", description: "Buy stamps", tone: "success" });
    expect(shown.action?.label).toBe("Open");
    // The note leaves without a new read of the notes; the task list is read again.
    expect(within(notesList()).queryByText("Buy stamps")).toBeNull();
    expect(plan.notes).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(plan.list).toHaveBeenCalledTimes(2));
    act(() => shown.action!.onClick());
    expect(opened()).toBe("12 Buy stamps");
  });
});

describe("failures", () => {
  const input = () => screen.getByRole("textbox", { name: "New quick note" });

  it.each([
    ["saving a note", "addNote", "Couldn't save the note", "database is locked"],
    ["clearing a note", "finishNote", "Couldn't clear the note", "database is locked"],
    ["making a task", "noteToTask", "Couldn't make a task", "That note no longer exists."],
  ] as const)("%s shows its toast with the native text and keeps what was there", async (_name, command, title, text) => {
    await mount();
    await within(notesList()).findByText("Buy stamps");
    plan[command].mockRejectedValue(text);
    if (command === "addNote") {
      await userEvent.type(input(), "Water the plants{Enter}");
    } else {
      const row = within(notesList()).getByText("Buy stamps").closest("li")!;
      const name = command === "finishNote" ? "Clear note" : "Make it a task for today";
      await userEvent.click(within(row).getByRole("button", { name }));
    }
    await waitFor(() => expect(toastAdd).toHaveBeenCalledWith({ title, description: text, tone: "danger" }));
    expect(input()).toHaveValue(command === "addNote" ? "Water the plants" : "");
    expect(within(notesList()).getAllByRole("listitem").map((li) => li.querySelector("p")!.textContent)).toEqual([
      "Ask about the lease",
      "Buy stamps",
    ]);
    expect(plan.list).toHaveBeenCalledTimes(1);
  });

  it("shows the empty states, and no message, when both reads fail", async () => {
    plan.notes.mockRejectedValue("database is locked");
    plan.activity.mockRejectedValue("database is locked");
    await mount();
    await within(notesList()).findByText(/^Ideas, reminders, things to follow up/);
    expect(within(activityPanel()).getByText("No activity yet")).toBeInTheDocument();
    expect(toastAdd).not.toHaveBeenCalled();
  });
});
