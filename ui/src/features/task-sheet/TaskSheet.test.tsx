// The sheet's working texts belong to the task it shows.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDraftStore, type ValueDraft } from "../../design";
import type { TaskActions } from "../../state";
import { taskRecord } from "../../../test/taskRecord.mjs";
import type { Task } from "../../types";
import { TaskSheet } from "./TaskSheet";

const actions: TaskActions = {
  tasks: [],
  refresh: vi.fn(),
  add: vi.fn(),
  update: vi.fn(),
  save: vi.fn(),
  toggleTimer: vi.fn(),
  complete: vi.fn(),
  remove: vi.fn(),
  put: vi.fn(),
};

let drafts = createDraftStore<ValueDraft>();
const sheet = (task: Task | undefined) => (
  <TaskSheet task={task} actions={actions} drafts={drafts} projects={[]} onClose={() => {}} />
);

beforeEach(() => {
  drafts = createDraftStore<ValueDraft>();
  vi.mocked(actions.save).mockReset().mockRejectedValue("database is locked");
});

describe("the sheet's own state", () => {
  it.each<[string, Task, string, string, unknown[], boolean]>([
    // name, the task shown next, its title in the field, the update line, what was saved, a note
    [
      "another task starts afresh, and the title typed for the first is saved as its fields go",
      taskRecord(2, { title: "Book the venue" }),
      "Book the venue",
      "",
      [[1, { title: "Call the bank twice" }]],
      false,
    ],
    [
      "a title stored elsewhere leaves the one typed, and the field says so",
      taskRecord(1, { title: "Call the bank today" }),
      "Call the bank twice",
      "Asked",
      [],
      true,
    ],
    [
      "notes changed elsewhere and a timer started leave the title typed alone, with no note",
      taskRecord(1, { title: "Call the bank", notes: "Bring the card", status: "in_progress", timer_started_at: 1_772_614_800 }),
      "Call the bank twice",
      "Asked",
      [],
      false,
    ],
  ])("%s", async (_name, next, title, update, saved, note) => {
    const { rerender } = render(sheet(taskRecord(1, { title: "Call the bank" })));
    const user = userEvent.setup();
    await user.type(screen.getByRole("textbox", { name: "Add an update" }), "Asked");
    // Typed, not yet left: nothing is saved.
    await user.type(screen.getByRole("textbox", { name: "Title" }), " twice");
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Call the bank twice");

    rerender(sheet(next));
    await act(async () => {});
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue(title);
    expect(screen.getByRole("textbox", { name: "Add an update" })).toHaveValue(update);
    expect(vi.mocked(actions.save).mock.calls).toEqual(saved);
    expect(screen.queryByText(/^Changed elsewhere to “Call the bank today”/) !== null).toBe(note);
  });
});
