// What a card opens goes through the app state: the task sheet shows the opened task.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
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
const { BoardView } = await import("./BoardView");

const agenda = taskRecord(1, { title: "Write the agenda", project: "Office" });

async function mount() {
  render(
    <AppProvider>
      <BoardView />
      <Opened />
    </AppProvider>,
  );
  return screen.findByRole("button", { name: "Write the agenda" });
}

beforeEach(() => {
  plan.list.mockReset().mockResolvedValue([agenda]);
  plan.update.mockReset();
});

describe("what a card opens", () => {
  it.each<[string, (card: HTMLElement) => Promise<void>]>([
    ["a click", (card) => userEvent.click(card)],
    [
      "Enter",
      async (card) => {
        card.focus();
        await userEvent.keyboard("{Enter}");
      },
    ],
  ])("opens its task on %s", async (_name, press) => {
    const card = await mount();
    expect(opened()).toBe("");
    await press(card);
    expect(opened()).toBe("1 Write the agenda");
  });

  it("marks the task done from its done button without opening it", async () => {
    await mount();
    plan.update.mockResolvedValue({ ...agenda, status: "done", completed_at: 1 });
    await userEvent.click(screen.getByRole("button", { name: "Mark “Write the agenda” done" }));
    expect(plan.update).toHaveBeenCalledWith(1, { status: "done" }, expect.objectContaining({ owner: "Write the agenda" }));
    await waitFor(() => expect(screen.getByRole("region", { name: "Done" })).toHaveTextContent("Write the agenda"));
    expect(opened()).toBe("");
  });
});
