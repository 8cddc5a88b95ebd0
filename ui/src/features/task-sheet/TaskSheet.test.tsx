// The sheet's working texts belong to the task it shows.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskActions } from "../../state";
import { taskRecord } from "../../../test/taskRecord.mjs";
import type { Task } from "../../types";
import { TaskSheet } from "./TaskSheet";

const actions: TaskActions = {
  tasks: [],
  refresh: vi.fn(),
  add: vi.fn(),
  update: vi.fn(),
  toggleTimer: vi.fn(),
  complete: vi.fn(),
  remove: vi.fn(),
  put: vi.fn(),
};

const sheet = (task: Task | undefined) => (
  <TaskSheet task={task} actions={actions} projects={[]} onClose={() => {}} />
);

beforeEach(() => vi.mocked(actions.update).mockReset());

describe("the sheet's own state", { timeout: 20_000 }, () => {
  it.each<[string, Task, string, string]>([
    // name, the task shown next, its title in the field, the update line
    ["another task starts afresh", taskRecord(2, { title: "Book the venue" }), "Book the venue", ""],
    ["a new stored title replaces the working one", taskRecord(1, { title: "Call the bank today" }), "Call the bank today", "Asked"],
  ])("%s", async (_name, next, title, update) => {
    const { rerender } = render(sheet(taskRecord(1, { title: "Call the bank" })));
    const user = userEvent.setup();
    await user.type(screen.getByRole("textbox", { name: "Add an update" }), "Asked");
    // Typed, not yet left: nothing is saved.
    await user.type(screen.getByRole("textbox", { name: "Title" }), " twice");
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Call the bank twice");

    rerender(sheet(next));
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue(title);
    expect(screen.getByRole("textbox", { name: "Add an update" })).toHaveValue(update);
    expect(actions.update).not.toHaveBeenCalled();
  });
});
