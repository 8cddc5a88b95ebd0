// A field that adds tasks while earlier adds still wait for their answers: what goes out, and what the
// field holds once the answers came.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { taskRecord } from "../../test/taskRecord.mjs";

vi.mock("../design/toast", () => ({ toast: { add: vi.fn(), close: vi.fn() } }));
const plan = { list: vi.fn(), create: vi.fn(), onUpdated: vi.fn(async () => () => {}) };
vi.mock("../commands", async (original) => ({
  ...(await original<typeof import("../commands")>()),
  planCommands: plan,
}));

const { AppProvider } = await import("./appState");
const { useAddTask } = await import("./useAddTask");

function AddField() {
  const { text, setText, blank, submit } = useAddTask("next_week", "Personal");
  return (
    <form onSubmit={(event) => void submit(event)}>
      <input aria-label="Title" value={text} onChange={(event) => setText(event.target.value)} />
      <button type="submit" disabled={blank}>
        Add
      </button>
    </form>
  );
}

// The adds' answers, held until a step hands out the oldest one: the plan answers in order.
let held: { ok: () => void; fail: () => void }[] = [];

beforeEach(() => {
  held = [];
  plan.list.mockResolvedValue([]);
  plan.create.mockReset();
  plan.create.mockImplementation((title: string) => {
    const id = plan.create.mock.calls.length;
    return new Promise((resolve, reject) =>
      held.push({ ok: () => resolve(taskRecord(id, { title })), fail: () => reject("database is locked") }),
    );
  });
});

// A step types text into the field (userEvent's keys, {Enter} among them), clicks Add, or answers
// the oldest add still waiting.
type Step = string | { click: "Add" } | { answer: "ok" | "fail" };
const ok = { answer: "ok" } as const;
const fail = { answer: "fail" } as const;
const back4 = "{Backspace}".repeat(4);

describe("adding while earlier adds wait", () => {
  it.each<[string, Step[], string[], string]>([
    [
      "two titles entered before the first answers go out as two; what follows stays",
      ["Draw the site plan{Enter}Call the council about the permit{Enter}Order", ok, ok],
      ["Draw the site plan", "Call the council about the permit"],
      "Order",
    ],
    ["what was typed after an Enter outlives its answer", ["Draw the site plan{Enter}Call", ok], ["Draw the site plan"], "Call"],
    ["a failed title comes back as typed into an empty field", ["  Draw the site plan {Enter}", fail], ["  Draw the site plan "], "  Draw the site plan "],
    ["a failed title comes back in front of what was typed since", ["Draw the site plan{Enter}Call", fail], ["Draw the site plan"], "Draw the site plan Call"],
    ["the Add button sends as Enter does", ["Draw", { click: "Add" }, "Call", fail], ["Draw"], "Draw Call"],
    ["a failed first of two comes back, the second goes through", ["Draw{Enter}Call{Enter}Order", fail, ok], ["Draw", "Call"], "Draw Order"],
    ["two failed titles come back in the order they were typed", ["Draw{Enter}Call{Enter}Order", fail, fail], ["Draw", "Call"], "Draw Call Order"],
    ["a title that came back and was typed over stays behind the next one", ["Draw{Enter}Call{Enter}", fail, `${back4}Pack`, fail], ["Draw", "Call"], "Call Pack"],
    ["blank text is never sent", ["   {Enter}", { click: "Add" }], [], "   "],
  ])("%s", async (_name, steps, sent, field) => {
    render(
      <AppProvider>
        <AddField />
      </AppProvider>,
    );
    const input = screen.getByRole("textbox", { name: "Title" });
    for (const step of steps) {
      if (typeof step === "string") await userEvent.type(input, step);
      else if ("click" in step) await userEvent.click(screen.getByRole("button", { name: step.click }));
      else await act(async () => held.shift()![step.answer]());
    }
    expect(held).toEqual([]);
    expect(plan.create.mock.calls).toEqual(sent.map((title) => [title, "next_week", "Personal"]));
    expect(input).toHaveValue(field);
  });
});

describe("the Add button", () => {
  it("leaves focus in the field, so the next title typed goes there", async () => {
    render(
      <AppProvider>
        <AddField />
      </AppProvider>,
    );
    const input = screen.getByRole("textbox", { name: "Title" });
    await userEvent.type(input, "Draw");
    await userEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(input).toHaveFocus();
    await userEvent.keyboard("Call");
    expect(input).toHaveValue("Call");
  });
});
