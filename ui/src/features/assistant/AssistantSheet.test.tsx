// The sheet's keys and its lifecycle: what a chord sends, what a failed or unreadable answer shows,
// what happens to a request or a walk when the sheet closes under it, and where focus goes on from
// a control disabled or removed while it held it.
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AssistantAnswer, Task } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";

const toast = { add: vi.fn(), close: vi.fn() };
vi.mock("../../design/toast", () => ({ toast }));
const plan = {
  list: vi.fn(),
  assistant: vi.fn(),
  create: vi.fn(),
  update: vi.fn(),
  saveRoutine: vi.fn(),
  addNote: vi.fn(),
  onUpdated: vi.fn(async () => () => {}),
};
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

const { AppProvider } = await import("../../state/appState");
const { guardFocus } = await import("../../design");
const { AssistantSheet } = await import("./AssistantSheet");
const { UNREADABLE_ANSWER } = await import("./assistantActions");

const invoice: Task = taskRecord(4, { title: "Send invoice #1042" });

/** A promise the test settles. */
function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function Sheet({ open }: { open: boolean }) {
  return <AppProvider>{open && <AssistantSheet />}</AppProvider>;
}

async function mount() {
  const view = render(<Sheet open />);
  await screen.findByRole("textbox", { name: "Tell Quillmark AI what to plan" });
  return { close: () => view.rerender(<Sheet open={false} />), reopen: () => view.rerender(<Sheet open />) };
}

const prompt = () => screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Tell Quillmark AI what to plan" });
const messages = () => plan.assistant.mock.calls.map(([request]) => request.message);

beforeEach(() => {
  for (const fn of Object.values(plan)) fn.mockReset();
  plan.onUpdated.mockImplementation(async () => () => {});
  plan.list.mockResolvedValue([invoice]);
  toast.add.mockReset();
});

describe("the prompt's keys", () => {
  it.each([["Control"], ["Meta"]])("Enter makes a new line; %s+Enter sends, once while a request is in flight", async (modifier) => {
    await mount();
    const answer = pending<AssistantAnswer>();
    plan.assistant.mockReturnValue(answer.promise);
    await userEvent.type(prompt(), "Plan the week{Enter}Move the invoice");
    expect(prompt().value).toBe("Plan the week\nMove the invoice");
    expect(plan.assistant).not.toHaveBeenCalled();

    await userEvent.keyboard(`{${modifier}>}{Enter}{/${modifier}}`);
    expect(messages()).toEqual(["Plan the week\nMove the invoice"]);
    expect(prompt().value).toBe("");
    expect(screen.getByRole("button", { name: "Ask" })).toHaveAttribute("aria-busy", "true");
    // The next prompt is typed meanwhile, and waits in the field for the answer, which it says.
    await userEvent.keyboard("Then Friday");
    expect(screen.queryByRole("status")).toBeNull();
    await userEvent.keyboard(`{${modifier}>}{Enter}{/${modifier}}`);
    await userEvent.keyboard(`{${modifier}>}{Enter}{/${modifier}}`);
    expect(messages()).toHaveLength(1);
    expect(prompt().value).toBe("Then Friday");
    expect(screen.getByRole("status")).toHaveTextContent("Still waiting for the answer to your last message.");

    await act(async () => answer.resolve({ reply: "Moved.", actions: [] }));
    expect(await screen.findByText("Moved.")).toBeInTheDocument();
    expect(prompt().value).toBe("Then Friday");
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.queryByRole("button", { name: /^Make/ })).toBeNull();
  });

  it("a chord over blanks sends nothing", async () => {
    await mount();
    await userEvent.type(prompt(), "   {Enter} ");
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(plan.assistant).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Ask" })).toBeDisabled();
  });
});

describe("an answer that can't be used", () => {
  it.each<[string, () => Promise<unknown>, string]>([
    ["a refusal", () => Promise.reject("Quillmark AI isn't available right now."), "Quillmark AI isn't available right now."],
    ["an answer that is no object", () => Promise.resolve(["Plan my day"]), UNREADABLE_ANSWER],
    ["an answer without actions", () => Promise.resolve({ reply: "Sure." }), UNREADABLE_ANSWER],
    ["actions that are not objects", () => Promise.resolve({ reply: "Sure.", actions: ["create_task"] }), UNREADABLE_ANSWER],
  ])("%s shows the danger toast with its text and keeps the prompt", async (_name, reply, description) => {
    await mount();
    plan.assistant.mockImplementation(reply);
    await userEvent.type(prompt(), "Move the invoice");
    await userEvent.click(screen.getByRole("button", { name: "Ask" }));
    await waitFor(() => expect(toast.add).toHaveBeenCalledTimes(1));
    expect(toast.add).toHaveBeenCalledWith({ title: "Quillmark AI couldn't answer", description, tone: "danger" });
    expect(description).toMatch(/\w/);
    expect(prompt().value).toBe("Move the invoice");
    expect(screen.getByRole("button", { name: "Ask" })).toBeEnabled();
    expect(screen.queryByRole("list", { name: "Proposed changes" })).toBeNull();
  });
});

describe("closing the sheet", () => {
  it.each<[string, () => Promise<void>, string, string[]]>([
    // name, what is done before closing, the prompt when opened again, the prompts held apart
    [
      "a suggestion's: the typed prompt it left alone is there",
      async () => {
        await userEvent.type(prompt(), "Move the invoice");
        await userEvent.click(screen.getByRole("button", { name: "Plan my day" }));
      },
      "Move the invoice",
      [],
    ],
    [
      "a typed prompt's: it comes back as unanswered",
      () => userEvent.type(prompt(), "Move the invoice{Control>}{Enter}{/Control}"),
      "Move the invoice",
      [],
    ],
    [
      "a typed prompt's with the next one typed: that one stays, the unanswered one is held apart",
      () => userEvent.type(prompt(), "Move the invoice{Control>}{Enter}{/Control}Call Marta"),
      "Call Marta",
      ["“Move the invoice” wasn't answered."],
    ],
  ])("drops a late answer unseen: %s", async (_name, before, text, held) => {
    const { close, reopen } = await mount();
    const answer = pending<AssistantAnswer>();
    plan.assistant.mockReturnValue(answer.promise);
    await before();
    expect(messages()).toHaveLength(1);
    close();
    await act(async () => answer.resolve({ reply: "Moved.", actions: [{ type: "add_note", notes: "x" }] }));
    reopen();
    expect(prompt().value).toBe(text);
    expect(screen.queryAllByRole("listitem").map((line) => line.querySelector(".qlm-held-note")?.textContent)).toEqual(held);
    expect(screen.queryByText("Moved.")).toBeNull();
    expect(toast.add).not.toHaveBeenCalled();
  });

  it("still shows the failure of a request it left", async () => {
    const { close } = await mount();
    const answer = pending<AssistantAnswer>();
    plan.assistant.mockReturnValue(answer.promise);
    await userEvent.click(screen.getByRole("button", { name: "What should I do next?" }));
    close();
    await act(async () => answer.reject("Could not reach Quillmark AI: error sending request"));
    expect(toast.add).toHaveBeenCalledWith({
      title: "Quillmark AI couldn't answer",
      description: "Could not reach Quillmark AI: error sending request",
      tone: "danger",
    });
  });

  it("lets the changes under way run to their end, list the tasks again and report", async () => {
    const { close } = await mount();
    plan.assistant.mockResolvedValue({
      reply: "Two changes.",
      actions: [
        { type: "update_task", task_id: 4, bucket: "today" },
        { type: "add_note", notes: "Call Marta" },
      ],
    });
    await userEvent.click(screen.getByRole("button", { name: "Plan my day" }));
    const made = await screen.findByRole("button", { name: "Make these changes" });
    const update = pending<Task>();
    plan.update.mockReturnValue(update.promise);
    plan.addNote.mockResolvedValue([]);
    await userEvent.click(made);
    expect(plan.update).toHaveBeenCalledWith(4, { bucket: "today" });
    const listed = plan.list.mock.calls.length;
    close();
    await act(async () => update.resolve({ ...invoice, bucket: "today" }));
    await waitFor(() => expect(toast.add).toHaveBeenCalledWith({ title: "2 changes made", tone: "success" }));
    expect(plan.addNote).toHaveBeenCalledWith("Call Marta");
    expect(plan.list.mock.calls.length).toBe(listed + 1);
  });
});

describe("focus lost in the sheet goes on", () => {
  const button = (name: string) => screen.getByRole("button", { name });
  // Named, and told with its reply: focus on it says what it is.
  const answerShown = (reply?: string) => screen.queryByRole("group", { name: "Quillmark AI's answer", description: reply });
  /** Plan my day asked and answered with one change, by a press that is not the case's. */
  const answered = async () => {
    plan.assistant.mockResolvedValue({ reply: "One change.", actions: [{ type: "add_note", notes: "Call Marta" }] });
    await userEvent.click(button("Plan my day"));
    await screen.findByText("One change.");
  };

  // The answer a case lets come.
  let asked = pending<AssistantAnswer>();
  let stop: () => void;
  beforeEach(() => {
    asked = pending<AssistantAnswer>();
    stop = guardFocus();
  });
  afterEach(() => stop());

  it.each<[string, () => Promise<void>, () => Promise<unknown>, () => HTMLElement | null]>([
    // name, what leads there and gives the control focus, the key press and what follows it, where focus goes on
    [
      "a suggestion pressed by Enter, disabled while it is asked: the prompt",
      async () => {
        plan.assistant.mockReturnValue(asked.promise);
        button("What should I do next?").focus();
      },
      () => userEvent.keyboard("{Enter}"),
      prompt,
    ],
    [
      "Ask, busy, left with nothing to send once the answer has come: the answer",
      async () => {
        plan.assistant.mockReturnValue(asked.promise);
        await userEvent.click(button("Plan my day"));
        button("Ask").focus();
      },
      () => act(async () => asked.resolve({ reply: "Moved.", actions: [] })),
      () => answerShown("Moved."),
    ],
    [
      "Not now, gone with the answer: the prompt",
      async () => {
        await answered();
        button("Not now").focus();
      },
      () => userEvent.keyboard("{Enter}"),
      prompt,
    ],
    [
      "Make these changes, gone with the answer once they are made: the prompt",
      async () => {
        await answered();
        plan.addNote.mockResolvedValue([]);
        button("Make these changes").focus();
      },
      async () => {
        await userEvent.keyboard("{Enter}");
        await waitFor(() => expect(answerShown()).toBeNull());
      },
      prompt,
    ],
  ])("%s", async (_name, lead, press, goesOn) => {
    await mount();
    await lead();
    await press();
    await waitFor(() => expect(document.activeElement).toBe(goesOn()));
    expect(goesOn()).not.toBeNull();
  });
});
