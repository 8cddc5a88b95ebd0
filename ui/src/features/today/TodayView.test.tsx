// What Today opens goes through the app state: the task sheet shows the opened task.
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../../types";
import { openedProbe } from "../../../test/openedProbe";
import { taskRecord } from "../../../test/taskRecord.mjs";

vi.mock("../../design/toast", () => ({ toast: { add: vi.fn(), close: vi.fn() } }));
const plan = { list: vi.fn(), update: vi.fn(), onUpdated: vi.fn(async () => () => {}) };
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

const { AppProvider, useApp } = await import("../../state/appState");
const { Opened, opened } = openedProbe(useApp);
const { TodayView } = await import("./TodayView");

// Wednesday 26 March 2025, 10:00 in Berlin, so that every notice falls on this day.
const now = new Date(2025, 2, 26, 10).getTime() / 1000;
const task = (id: number, title: string, fields: Partial<Task> = {}): Task => taskRecord(id, { title, ...fields });

const plain = task(1, "Plain row");
const overdue = task(2, "Overdue one", { bucket: "backlog", due_at: now - 2 * 86400 });
const reminded = task(3, "Reminded one", { bucket: "next_week", remind_at: now + 60 });
const running = task(4, "Running one", { timer_started_at: now - 60 });
const later = task(5, "Later one", { bucket: "this_week" });

async function mount() {
  plan.list.mockResolvedValue([plain, overdue, reminded, running, later]);
  render(
    <AppProvider>
      <TodayView />
      <Opened />
    </AppProvider>,
  );
  // The heading shows before the list arrives; a row shows after.
  await screen.findByRole("button", { name: "Plain row" });
}

afterEach(() => vi.useRealTimers());


beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now * 1000);
  plan.list.mockReset();
  plan.update.mockReset();
});

describe("what Today opens", () => {
  it.each<[string, () => HTMLElement, string]>([
    ["a row", () => screen.getByRole("button", { name: "Plain row" }), "1 Plain row"],
    ["the overdue notice", () => screen.getByRole("button", { name: "Overdue one is overdue" }), "2 Overdue one"],
    ["the reminder notice", () => screen.getByRole("button", { name: /^Reminded one, Today/ }), "3 Reminded one"],
    ["a focus card's title", () => screen.getByRole("button", { name: "Running one" }), "4 Running one"],
    ["a row later this week", () => screen.getByRole("button", { name: "Later one" }), "5 Later one"],
  ])("opens the task of %s", async (_name, target, expected) => {
    await mount();
    expect(opened()).toBe("");
    await userEvent.click(target());
    expect(opened()).toBe(expected);
  });

  it("moves a task with Do today and opens nothing", async () => {
    await mount();
    plan.update.mockResolvedValue({ ...later, bucket: "today" });
    await userEvent.click(screen.getByRole("button", { name: "Do today" }));
    expect(plan.update).toHaveBeenCalledWith(5, { bucket: "today" }, expect.objectContaining({ owner: later.title }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Do today" })).toBeNull());
    expect(screen.getByRole("region", { name: "Today" })).toHaveTextContent("Later one");
    await act(async () => {});
    expect(opened()).toBe("");
  });
});
