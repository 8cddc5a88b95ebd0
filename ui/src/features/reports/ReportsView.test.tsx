// What the Reports view asks for and opens, through its app state; the look and the demo figures
// are in the browser tests.
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Report } from "../../types";
import { openedProbe } from "../../../test/openedProbe";
import { taskRecord } from "../../../test/taskRecord.mjs";

const toastAdd = vi.hoisted(() => vi.fn());
vi.mock("../../design/toast", () => ({ toast: { add: toastAdd, close: vi.fn() } }));
const plan = { list: vi.fn(), report: vi.fn(), onUpdated: vi.fn(async () => () => {}) };
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

const { AppProvider, useApp } = await import("../../state/appState");
const { Opened, opened } = openedProbe(useApp);
const { ReportsView } = await import("./ReportsView");

// Wednesday 5 March 2025, 10:00 in Berlin: the week of 3 to 9 March.
const now = new Date(2025, 2, 5, 10);
const monday = new Date(2025, 2, 3).getTime() / 1000;

const sample: Report = {
  from: monday,
  to: monday + 7 * 86400,
  done: [taskRecord(1, { title: "Send plans", project: "Hillside", status: "done" })],
  added: 2,
  spans: [{ task_id: 1, title: "Send plans", project: "Hillside", start: monday + 9 * 3600, end: monday + 10 * 3600 }],
  overdue: [taskRecord(2, { title: "Pay invoice", project: "Billing" })],
};

function mount() {
  render(
    <AppProvider>
      <ReportsView />
      <Opened />
    </AppProvider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  plan.list.mockResolvedValue([]);
  plan.report.mockReset();
  toastAdd.mockReset();
});
afterEach(() => vi.useRealTimers());

describe("the Reports view", () => {
  it.each([
    ["a done row", "Send plans", "1 Send plans"],
    ["an overdue row", "Pay invoice", "2 Pay invoice"],
  ])("opens the task of %s", async (_name, title, expected) => {
    plan.report.mockResolvedValue(sample);
    mount();
    await userEvent.click(await screen.findByRole("button", { name: new RegExp(`^${title}`) }));
    expect(opened()).toBe(expected);
  });

  it("asks for each period it shows, and keeps only the answer for the period shown", async () => {
    let answerFirst: (report: Report) => void = () => {};
    plan.report.mockReturnValueOnce(new Promise<Report>((resolve) => (answerFirst = resolve)));
    mount();
    expect(plan.report).toHaveBeenLastCalledWith(monday, monday + 7 * 86400);
    const earlier = { ...sample, from: monday - 7 * 86400, to: monday, done: [], overdue: [] };
    plan.report.mockResolvedValueOnce(earlier);
    await userEvent.click(screen.getByRole("button", { name: "Previous week" }));
    expect(plan.report).toHaveBeenLastCalledWith(new Date(2025, 1, 24).getTime() / 1000, monday);
    expect(await screen.findByRole("heading", { name: "Done (0)" })).toBeInTheDocument();
    // The current week's answer arrives late: the earlier week stays.
    await act(async () => answerFirst(sample));
    expect(screen.getByRole("heading", { name: "Done (0)" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Feb 24 – Mar 2, 2025");
  });

  it("a failed read toasts the native text and keeps the spinner", async () => {
    plan.report.mockRejectedValue("database is locked");
    mount();
    await waitFor(() =>
      expect(toastAdd).toHaveBeenCalledWith({ title: "Couldn't build the report", description: "database is locked", tone: "danger" }),
    );
    expect(screen.getByRole("status", { name: "Building the report" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Copy" })).toBeDisabled();
  });
});
