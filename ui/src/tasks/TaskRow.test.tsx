// Under Europe/Berlin in en-US (test/setup.ts).
import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../types";
import { taskRecord } from "../../test/taskRecord.mjs";
import { TaskMeta } from "./TaskMeta";
import { TaskRow } from "./TaskRow";

const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime() / 1000;
const NOW = local(2025, 3, 26, 10);

const task = (fields: Partial<Task> = {}): Task => taskRecord(7, { title: "Call the bank", ...fields });

const file = (id: number) => ({ id, path: `/f/${id}`, name: `${id}`, added_at: 0, exists: true });

/** Each meta item as its text and classes, in order. */
function metaItems(fields: Partial<Task>) {
  const { container } = render(<TaskMeta task={task(fields)} now={NOW} />);
  return [...container.querySelectorAll(".task-meta > *")].map((el) => [el.textContent, el.className]);
}

describe("the meta line", () => {
  // A running timer's item reads the page's clock.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW * 1000);
  });
  afterEach(() => vi.useRealTimers());

  it.each<[string, Partial<Task>, [string, string][]]>([
    ["nothing for a bare task", {}, []],
    ["the project, bold and without an icon", { project: "Hillside" }, [["Hillside", "task-project"]]],
    ["a routine's icon with its tooltip text", { routine_id: 3 }, [["Routine", "task-meta-item"]]],
    ["an open task due yesterday as overdue", { due_at: local(2025, 3, 25, 17) }, [["Overdue · Yesterday", "task-meta-item due-overdue"]]],
    ["an open task due tomorrow as soon", { due_at: local(2025, 3, 27, 17) }, [["Tomorrow", "task-meta-item due-soon"]]],
    ["an open task due in a week plainly", { due_at: local(2025, 4, 2, 17) }, [["Apr 2", "task-meta-item"]]],
    [
      "a done task's due day without colour or Overdue, and no reminder",
      { status: "done", due_at: local(2025, 3, 25, 17), remind_at: NOW + 3600 },
      [["Yesterday", "task-meta-item"]],
    ],
    ["a reminder still to come", { remind_at: local(2025, 3, 26, 15) }, [["Today 3:00 PM", "task-meta-item"]]],
    ["no reminder that has gone off", { remind_at: NOW }, []],
    ["30 seconds tracked and no estimate", { tracked_seconds: 30 }, [["0m", "task-meta-item"]]],
    ["an estimate alone", { estimate_minutes: 90 }, [["1h 30m", "task-meta-item"]]],
    ["tracked time of the estimate", { tracked_seconds: 1500, estimate_minutes: 60 }, [["25m of 1h", "task-meta-item"]]],
    [
      "a running timer's time, in the accent",
      { tracked_seconds: 60, timer_started_at: NOW - 120, estimate_minutes: 0 },
      [["3m", "task-meta-item accent"]],
    ],
    // Its line stands from the start, not a second later under a row just scrolled into view.
    ["a timer started this second, at 0m", { timer_started_at: NOW }, [["0m", "task-meta-item accent"]]],
    ["files and updates counted", { files: [file(1), file(2)], comments: [{ id: 1, body: "x", created_at: 0 }] }, [["2", "task-meta-item"], ["1", "task-meta-item"]]],
    [
      "everything in its order",
      {
        project: "Office",
        routine_id: 1,
        due_at: local(2025, 3, 26, 17),
        remind_at: local(2025, 3, 26, 12),
        estimate_minutes: 15,
        files: [file(1)],
        comments: [{ id: 1, body: "x", created_at: 0 }],
      },
      [
        ["Office", "task-project"],
        ["Routine", "task-meta-item"],
        ["Today", "task-meta-item due-soon"],
        ["Today 12:00 PM", "task-meta-item"],
        ["15m", "task-meta-item"],
        ["1", "task-meta-item"],
        ["1", "task-meta-item"],
      ],
    ],
  ])("shows %s", (_name, fields, expected) => {
    expect(metaItems(fields)).toEqual(expected);
  });

  it("names the routine and reminder items by their tooltips", () => {
    render(<TaskMeta task={task({ routine_id: 1, remind_at: NOW + 60 })} now={NOW} />);
    expect(screen.getByTitle("Routine")).toBeInTheDocument();
    expect(screen.getByTitle("Reminder")).toHaveTextContent("Today 10:01 AM");
  });
});

function renderRow(fields: Partial<Task> = {}) {
  const actions = { complete: vi.fn(async () => {}), toggleTimer: vi.fn(async () => undefined) };
  const onOpen = vi.fn();
  const t = task(fields);
  render(<TaskRow task={t} now={NOW} actions={actions} onOpen={onOpen} />);
  return { actions, onOpen, task: t, row: screen.getByRole("button", { name: "Call the bank" }) };
}

describe("the task row", () => {
  it.each<[string, Partial<Task>, { check: string; pressed: boolean; chips: string[]; timer: string | null; classes: string[] }]>([
    ["an open task", {}, { check: "Mark “Call the bank” done", pressed: false, chips: [], timer: "Start timer", classes: [] }],
    [
      "a waiting urgent task, Waiting first",
      { status: "waiting", priority: "urgent" },
      { check: "Mark “Call the bank” done", pressed: false, chips: ["Waiting", "Urgent"], timer: "Start timer", classes: [] },
    ],
    ["a high task", { priority: "high" }, { check: "Mark “Call the bank” done", pressed: false, chips: ["High"], timer: "Start timer", classes: [] }],
    ["a low task, without a chip", { priority: "low" }, { check: "Mark “Call the bank” done", pressed: false, chips: [], timer: "Start timer", classes: [] }],
    [
      "a done urgent task: no priority chip, no timer button",
      { status: "done", priority: "urgent" },
      { check: "Mark “Call the bank” not done", pressed: true, chips: [], timer: null, classes: ["is-done"] },
    ],
    [
      "a to-do task with a running timer",
      { timer_started_at: NOW - 10 },
      { check: "Mark “Call the bank” done", pressed: false, chips: [], timer: "Pause timer", classes: ["is-running"] },
    ],
  ])("shows %s", (_name, fields, expected) => {
    const { row } = renderRow(fields);
    const check = within(row).getByRole("button", { name: expected.check });
    expect(check).toHaveAttribute("aria-pressed", String(expected.pressed));
    expect([...row.querySelectorAll(".qlm-chip")].map((c) => c.textContent)).toEqual(expected.chips);
    const timer = within(row).queryByRole("button", { name: /timer$/ });
    expect(timer?.getAttribute("aria-label") ?? null).toBe(expected.timer);
    // Only the start button waits for the pointer or focus; a running timer's button always shows.
    if (timer) expect(timer.classList.contains("row-hover-only")).toBe(expected.timer === "Start timer");
    for (const name of ["is-done", "is-running"]) expect(row.classList.contains(name)).toBe(expected.classes.includes(name));
  });

  it("rings the done button in the priority's colour", () => {
    const { row } = renderRow({ priority: "urgent" });
    expect(within(row).getByRole("button", { name: /^Mark/ })).toHaveClass("task-check", "priority-urgent");
  });

  it("opens the task on a click or Enter on the row, and not from its buttons", async () => {
    const user = userEvent.setup();
    const { row, actions, onOpen, task: t } = renderRow();
    await user.click(within(row).getByRole("button", { name: "Mark “Call the bank” done" }));
    await user.click(within(row).getByRole("button", { name: "Start timer" }));
    expect(actions.complete).toHaveBeenCalledWith(t);
    expect(actions.toggleTimer).toHaveBeenCalledWith(7);
    expect(onOpen).not.toHaveBeenCalled();

    within(row).getByRole("button", { name: "Start timer" }).focus();
    await user.keyboard("{Enter}");
    expect(actions.toggleTimer).toHaveBeenCalledTimes(2);
    expect(onOpen).not.toHaveBeenCalled();

    await user.click(row.querySelector(".task-meta")!.parentElement!);
    expect(onOpen).toHaveBeenCalledTimes(1);
    row.focus();
    fireEvent.keyDown(row, { key: " " });
    await user.keyboard("{Enter}");
    expect(onOpen).toHaveBeenCalledTimes(2);
    expect(onOpen).toHaveBeenLastCalledWith(t);
  });

  it("describes the row by its meta line", () => {
    const { row } = renderRow({ project: "Errands" });
    expect(row).toHaveAccessibleDescription("Errands");
    expect(row).toHaveAttribute("tabindex", "0");
  });
});
