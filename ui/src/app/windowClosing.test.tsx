// Closing the window: what the page saves first, when the window goes, and what it says when
// something cannot be stored. The whole page runs over a stand-in for the desktop shell.
import { StrictMode } from "react";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerPageStart, installFakeHost, removeFakeHost, type FakeHost, type Posted } from "../../test/fakeHost";
import { taskRecord } from "../../test/taskRecord.mjs";
import type { Task } from "../types";

// The page's modules are loaded first with the file's own imports, so that the fresh modules each
// case mounts are evaluated from what is loaded already. Loaded by the first case instead, cold and
// beside the other files loading theirs, that load took most of the case's time.
await import("./App");
await import("../theme");

const toastAdd = vi.fn();
vi.mock("../design/toast", async (original) => {
  const real = await original<typeof import("../design/toast")>();
  return { ...real, toast: { ...real.toast, add: (o: Parameters<typeof real.toast.add>[0]) => (toastAdd(o), real.toast.add(o)) } };
});

/** How the plan answers a write: stored, refused after the write lock's wait, or not yet (the test answers it). */
type Reply = "ok" | "locked" | "held";

const WRITES = ["plan_update_task", "plan_create_task", "plan_add_comment", "plan_add_note", "plan_save_routine", "plan_toggle_timer", "plan_delete_task"];
const LOCKED = "database is locked";

let host: FakeHost;
let tasks: Task[];
let writes: Reply;

/** What a write stores, as the native side answers it. */
function stored({ cmd, args }: Pick<Posted, "cmd" | "args">): unknown {
  if (cmd === "plan_update_task") {
    const task = { ...tasks.find((t) => t.id === args.id)!, ...(args.patch as Partial<Task>) };
    tasks = tasks.map((t) => (t.id === task.id ? task : t));
    return task;
  }
  if (cmd === "plan_toggle_timer") {
    const was = tasks.find((t) => t.id === args.id)!;
    const task = { ...was, timer_started_at: was.timer_started_at == null ? 1000 : null, tracked_seconds: was.tracked_seconds + (was.timer_started_at == null ? 0 : 60) };
    tasks = tasks.map((t) => (t.id === task.id ? task : t));
    return task;
  }
  if (cmd === "plan_delete_task") {
    tasks = tasks.filter((t) => t.id !== args.id);
    return null;
  }
  if (cmd === "plan_create_task") return taskRecord(50, { title: args.title as string });
  if (cmd === "plan_save_routine") return { ...(args.routine as object), id: 9, last_run_on: null };
  return [];
}

/** A write in words: the command's short name and what it sends. */
function said({ cmd, args }: Posted): string {
  if (cmd === "plan_update_task") return `update ${Object.entries(args.patch as object).map(([key, value]) => `${key}=${value}`)}`;
  if (cmd === "plan_create_task") return `create ${args.title}`;
  if (cmd === "plan_toggle_timer") return `toggle ${args.id}`;
  if (cmd === "plan_delete_task") return `delete ${args.id}`;
  if (cmd === "plan_save_routine") return `routine ${(args.routine as { title: string }).title}`;
  return `${cmd} ${JSON.stringify(args)}`;
}

const writesSince = (from: number) => host.posted.slice(from).filter((p) => WRITES.includes(p.cmd));
const closed = () => host.posted.some((p) => p.cmd === "window.close");
/** How the window was closed: dropping what was queued, or after it all ran. */
const closedWith = () => host.posted.filter((p) => p.cmd === "window.close").map((p) => p.args);

/** The shell raises `event` to the page's listeners of it. */
const raise = (event: string) =>
  act(async () => {
    for (const { args } of host.posted.filter((p) => p.cmd === "event.listen" && p.args.event === event)) {
      host.deliver({ kind: "callback", callback: args.handler, payload: { event, id: 1, payload: null } });
    }
  });
/** As at the window manager's close. */
const requestClose = () => raise("close-requested");
/** As at the desktop session's end (a signal to the program). */
const endSession = () => raise("session-ending");

/** Answers the writes waiting for the plan, oldest first, as `reply` says; with `count`, only that many. */
const answerHeld = (reply: "ok" | "locked", count = Infinity) =>
  act(async () => {
    for (const p of host.unanswered().filter((w) => WRITES.includes(w.cmd)).slice(0, count)) {
      if (reply === "ok") host.ok(p.id, stored(p));
      else host.fail(p.id, LOCKED);
    }
  });

beforeEach(() => {
  vi.resetModules();
  toastAdd.mockReset();
  tasks = [taskRecord(1, { title: "Call the bank" }), taskRecord(2, { title: "Book the venue" })];
  writes = "ok";
  host = installFakeHost();
  answerPageStart(host, () => tasks);
  host.answer("ai_plan_assistant", () => ({ error: "The assistant is not reachable." }));
  host.answer("window.close", () => ({ ok: null }));
  for (const cmd of WRITES) {
    host.answer(cmd, (args) => {
      if (writes === "held") return undefined;
      if (writes === "locked") return { error: LOCKED };
      if (cmd === "plan_update_task" && !tasks.some((t) => t.id === args.id)) return { error: "That task no longer exists." };
      // The plan refuses a task without a name whenever it is reached.
      if (cmd === "plan_update_task" && (args.patch as Partial<Task>).title === "") return { error: "Give the task a name." };
      return { ok: stored({ cmd, args }) };
    });
  }
});

afterEach(() => removeFakeHost());

async function mount() {
  const { App } = await import("./App");
  const { ThemeProvider } = await import("../theme");
  render(
    <StrictMode>
      <ThemeProvider theme="lagoon">
        <App />
      </ThemeProvider>
    </StrictMode>,
  );
  await screen.findByRole("heading", { level: 1, name: "Today" });
  await waitFor(() => expect(host.posted.some((p) => p.cmd === "event.listen" && p.args.event === "close-requested")).toBe(true));
}

// The user's steps before closing.
const openTask = async (title: string) => {
  await userEvent.click(screen.getByRole("button", { name: title }));
  await screen.findByRole("textbox", { name: "Title" });
};
const type = (label: string, text: string) => userEvent.type(screen.getByRole(label === "Project" ? "combobox" : "textbox", { name: label }), text);
const settled = () => act(async () => {});
const closeSheet = async () => {
  await userEvent.click(within(screen.getByRole("dialog", { name: "Task" })).getByRole("button", { name: "Close" }));
  await waitFor(() => expect(screen.queryByRole("dialog", { name: "Task" })).toBeNull());
};
/** "Buy stamps" sent from `field` while the plan is locked: it fails and comes back into the field. */
const failBack = async (field: string) => {
  writes = "locked";
  await type(field, "Buy stamps{Enter}");
  await waitFor(() => expect(screen.getByRole("textbox", { name: field })).toHaveValue("Buy stamps"));
};
const goTo = (page: string) => userEvent.click(within(screen.getByRole("navigation", { name: "Pages" })).getByRole("button", { name: page }));

/** The closing dialog's items, each as where it was typed and the text shown. */
const items = () =>
  within(screen.getByRole("dialog", { name: "Not everything is saved" }))
    .getAllByRole("listitem")
    .map((item) => [...item.children].map((part) => part.textContent).join(" "));

describe("closing the window", () => {
  it.each<{ name: string; before: () => Promise<void>; atClose: "ok" | "locked"; sent: string[]; left?: string[] }>([
    { name: "nothing pending: the window closes at once", before: async () => {}, atClose: "ok", sent: [] },
    {
      name: "a title typed with no Enter is saved, then the window closes",
      before: async () => {
        await openTask("Call the bank");
        await type("Title", " at 9");
      },
      atClose: "ok",
      sent: ["update title=Call the bank at 9"],
    },
    {
      name: "a title whose save failed is sent again and stored",
      before: async () => {
        writes = "locked";
        await openTask("Call the bank");
        await type("Title", " at 9{Enter}");
        await screen.findByText(/^Not saved/);
      },
      atClose: "ok",
      sent: ["update title=Call the bank at 9"],
    },
    {
      name: "notes of a closed sheet whose save failed are sent again and stored",
      before: async () => {
        writes = "locked";
        await openTask("Book the venue");
        await type("Notes", "Ask for the terrace");
        await closeSheet();
        await settled();
      },
      atClose: "ok",
      sent: ["update notes=Ask for the terrace"],
    },
    {
      name: "a quick add that failed is sent again from its held line; text merely typed stays behind",
      before: async () => {
        writes = "held";
        await type("New task", "Buy stamps{Enter}Post");
        await answerHeld("locked");
        await screen.findByText("wasn't saved.", { exact: false });
      },
      atClose: "ok",
      sent: ["create Buy stamps"],
    },
    {
      name: "a quick add that failed back into its empty field is sent again",
      before: async () => {
        await failBack("New task");
      },
      atClose: "ok",
      sent: ["create Buy stamps"],
    },
    ...[
      { field: "New task", sent: "create Buy stamps x" },
      { field: "New quick note", sent: 'plan_add_note {"body":"Buy stamps x"}', page: "Notes" },
    ].map(({ field, sent, page }) => ({
      name: `a failed entry back in its field (${field}), edited since, is sent as the field holds it`,
      before: async () => {
        if (page) await goTo(page);
        await failBack(field);
        await type(field, "{End} x");
      },
      atClose: "ok" as const,
      sent: [sent],
    })),
    {
      name: "a failed entry back in its field, emptied and typed anew, is text merely typed",
      before: async () => {
        await failBack("New task");
        await userEvent.clear(screen.getByRole("textbox", { name: "New task" }));
        await type("New task", "Post");
      },
      atClose: "ok",
      sent: [],
    },
    {
      name: "a routine whose save failed is sent again once",
      before: async () => {
        writes = "locked";
        await goTo("Routines");
        await userEvent.click(await screen.findByRole("button", { name: "Add a routine" }));
        await type("What", "Stretch");
        await userEvent.click(screen.getByRole("button", { name: "Add routine" }));
        await waitFor(() => expect(toastAdd).toHaveBeenCalledTimes(1));
      },
      atClose: "ok",
      sent: ["routine Stretch"],
    },
    {
      name: "the plan still locked: the window stays and lists what is unsaved",
      before: async () => {
        writes = "locked";
        await openTask("Call the bank");
        // The title fails as its field is left; the project is still being typed.
        await type("Title", " at 9");
        await type("Project", "Home");
      },
      atClose: "locked",
      // The first write found the plan locked: the rest fail at once, unsent, instead of each
      // waiting out the plan's wait for the lock in turn.
      sent: ["update title=Call the bank at 9"],
      left: ["Title · Call the bank “Call the bank at 9”", "Project · Call the bank “Home”"],
    },
    {
      name: "held entries that fail again are listed; a message to the assistant is listed, not sent",
      before: async () => {
        await failBack("New task");
        await userEvent.click(screen.getByRole("button", { name: "Ask AI" }));
        await type("Tell Quillmark AI what to plan", "Move the invoice{Control>}{Enter}{/Control}");
        await screen.findByText(/wasn't answered|The assistant is not reachable/);
      },
      atClose: "locked",
      sent: ["create Buy stamps"],
      left: ["Message to Quillmark AI · Not answered “Move the invoice”", "New task “Buy stamps”"],
    },
    {
      name: "a title the plan refused, still in the open sheet: not sent again, listed with the refusal",
      before: async () => {
        await openTask("Call the bank");
        await userEvent.clear(screen.getByRole("textbox", { name: "Title" }));
        await userEvent.keyboard("{Enter}");
        await screen.findByText("Not saved. Give the task a name.");
      },
      atClose: "ok",
      sent: [],
      left: ["Title · Call the bank Left empty Give the task a name."],
    },
    {
      name: "a title refused as the window closes (its sheet closed while the plan was locked) is listed with the refusal",
      before: async () => {
        writes = "locked";
        await openTask("Call the bank");
        await userEvent.clear(screen.getByRole("textbox", { name: "Title" }));
        await closeSheet();
        await settled();
      },
      atClose: "ok",
      sent: ["update title="],
      left: ["Title · Call the bank Left empty Give the task a name."],
    },
    {
      name: "a routine that fails again is listed",
      before: async () => {
        writes = "locked";
        await goTo("Routines");
        await userEvent.click(await screen.findByRole("button", { name: "Add a routine" }));
        await type("What", "Stretch");
        await userEvent.click(screen.getByRole("button", { name: "Add routine" }));
        await waitFor(() => expect(toastAdd).toHaveBeenCalledTimes(1));
      },
      atClose: "locked",
      sent: ["routine Stretch"],
      left: ["New routine “Stretch”"],
    },
  ])("$name", async ({ before, atClose, sent, left }) => {
    await mount();
    await before();
    const toasts = toastAdd.mock.calls.length;
    const from = host.posted.length;
    writes = atClose;
    await requestClose();

    if (left) {
      expect(await screen.findByRole("dialog", { name: "Not everything is saved" })).toHaveTextContent("If you close now, these changes are lost.");
      expect(items()).toEqual(left);
      expect(closed()).toBe(false);
    } else {
      await waitFor(() => expect(closed()).toBe(true));
      expect(screen.queryByRole("dialog", { name: /saved|Saving/ })).toBeNull();
    }
    expect(writesSince(from).map(said)).toEqual(sent);
    // The flush tells nothing by toasts: the dialog says it.
    expect(toastAdd.mock.calls.length).toBe(toasts);
  });

  it("waits for a write on its way, then closes", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "held";
    await userEvent.click(within(screen.getByRole("group", { name: "Status" })).getByRole("button", { name: "In progress" }));
    await requestClose();
    await settled();
    expect(closed()).toBe(false);
    await answerHeld("ok");
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(0).map(said)).toEqual(["update status=in_progress"]);
  });

  it("a title saved by Enter that fails while the window waits for it is listed, and not sent again", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "held";
    await type("Title", " at 9{Enter}");
    const from = host.posted.length;
    await requestClose();
    await answerHeld("locked");
    expect(await screen.findByRole("dialog", { name: "Not everything is saved" })).toBeInTheDocument();
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”"]);
    expect(writesSince(from)).toEqual([]);
    expect(closed()).toBe(false);
  });

  it("says it is saving while the plan keeps it waiting, and a second request starts nothing", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    writes = "held";
    const from = host.posted.length;
    await requestClose();
    const saving = await screen.findByRole("dialog", { name: "Saving your changes" });
    expect(saving).toHaveTextContent("The window closes once they're stored.");
    await requestClose();
    expect(writesSince(from).map(said)).toEqual(["update title=Call the bank at 9"]);

    await answerHeld("ok");
    await waitFor(() => expect(closed()).toBe(true));
    expect(host.posted.filter((p) => p.cmd === "window.close")).toHaveLength(1);
  });

  it("closes anyway while saving, or once told what is unsaved", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    writes = "held";
    await requestClose();
    await userEvent.click(await screen.findByRole("button", { name: "Close anyway" }));
    expect(closed()).toBe(true);
  });

  it("keeps the window: the drafts stay marked, focus goes back, and the next close tries again", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    const title = screen.getByRole("textbox", { name: "Title" });
    expect(title).toHaveFocus();
    writes = "locked";
    await requestClose();
    const dialog = await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(within(dialog).getByRole("button", { name: "Keep window open" })).toHaveFocus();

    await userEvent.click(within(dialog).getByRole("button", { name: "Keep window open" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull());
    expect(title).toHaveValue("Call the bank at 9");
    expect(screen.getByText(/^Not saved/)).toBeInTheDocument();
    await waitFor(() => expect(title).toHaveFocus());
    expect(closed()).toBe(false);

    // Once the plan is free, the next close stores it and goes.
    writes = "ok";
    const from = host.posted.length;
    await requestClose();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual(["update title=Call the bank at 9"]);
  });

  // The sheet's notes may stand out of sight by then (a window made shorter meanwhile).
  it.each([
    { by: "a key", keep: () => userEvent.keyboard("{Enter}"), shown: true },
    { by: "a click", keep: () => userEvent.click(screen.getByRole("button", { name: "Keep window open" })), shown: false },
  ])("kept open by $by, focus goes back to the sheet's field, brought into view only after a key", async ({ keep, shown }) => {
    await mount();
    await openTask("Call the bank");
    await type("Notes", "Ask for the deposit");
    const notes = screen.getByRole("textbox", { name: "Notes" });
    writes = "locked";
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    const scroll = vi.spyOn(Element.prototype, "scrollIntoView");
    await keep();
    await waitFor(() => expect(notes).toHaveFocus());
    expect(scroll.mock.contexts.includes(notes)).toBe(shown);
    scroll.mockRestore();
  });

  it("keeps the window while saving: the saves go on, and nothing closes when they are done", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    writes = "held";
    await requestClose();
    await userEvent.click(await screen.findByRole("button", { name: "Keep window open" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Saving your changes" })).toBeNull());
    await answerHeld("ok");
    await settled();
    expect(tasks[0].title).toBe("Call the bank at 9");
    expect(screen.queryByRole("dialog", { name: /saved|Saving/ })).toBeNull();
    expect(closed()).toBe(false);
  });

  it("asked again while it lists what is unsaved, it tries again: what remains is listed, and once nothing is left the window goes", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "locked";
    await type("Title", " at 9{Enter}");
    await screen.findByText(/^Not saved/);
    await type("Notes", "Ask for Ada");
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Notes · Call the bank “Ask for Ada”"]);

    // Still locked: tried again, both listed again.
    let from = host.posted.length;
    await requestClose();
    await waitFor(() => expect(writesSince(from).map(said)).toEqual(["update title=Call the bank at 9"]));
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Notes · Call the bank “Ask for Ada”"]);
    expect(closed()).toBe(false);

    writes = "ok";
    from = host.posted.length;
    await requestClose();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual(["update title=Call the bank at 9", "update notes=Ask for Ada"]);
  });

  it("the close's writes go in turn after those on their way; once one fails on the lock the rest fail unsent, and kept open, writes go out as usual", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "held";
    await userEvent.click(within(screen.getByRole("group", { name: "Status" })).getByRole("button", { name: "In progress" }));
    await type("Title", " at 9");
    const from = host.posted.length;
    await requestClose();
    // Nothing more goes out while the write before the close waits for the plan.
    await settled();
    expect(writesSince(from)).toEqual([]);
    await answerHeld("locked");
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(writesSince(from)).toEqual([]);
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Status · Call the bank In progress"]);

    await userEvent.click(screen.getByRole("button", { name: "Keep window open" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull());
    writes = "ok";
    await type("Project", "Home");
    await userEvent.tab();
    await waitFor(() => expect(writesSince(from).map(said)).toContain("update project=Home"));
  });

  it("once a write on its way fails on the lock, what is still on its way is named with the rest at once; what gets through leaves the list, and closing again stores the rest once", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "held";
    // Each field left for the next: their saves wait for the plan one after another.
    await type("Title", " at 9");
    await type("Project", "Home");
    await type("Notes", "Ask for Ada");
    await waitFor(() => expect(host.unanswered().filter((p) => WRITES.includes(p.cmd)).map(said)).toEqual(["update title=Call the bank at 9", "update project=Home"]));
    const from = host.posted.length;
    await requestClose();
    await answerHeld("locked", 1);
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Project · Call the bank “Home”", "Notes · Call the bank “Ask for Ada”"]);
    expect(writesSince(from)).toEqual([]);

    // The plan let go: the project on its way is stored, and leaves the list.
    await answerHeld("ok");
    await waitFor(() => expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Notes · Call the bank “Ask for Ada”"]));
    expect(closed()).toBe(false);

    writes = "ok";
    await requestClose();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual(["update title=Call the bank at 9", "update notes=Ask for Ada"]);
    expect(tasks[0]).toMatchObject({ title: "Call the bank at 9", project: "Home", notes: "Ask for Ada" });
  });

  it("named while on its way, a text that then gets through leaves the list; the status that failed stays, and closing again sends it once and goes", async () => {
    await mount();
    await openTask("Call the bank");
    writes = "held";
    // A status change goes first; the title left after it waits behind it.
    await userEvent.click(within(screen.getByRole("group", { name: "Status" })).getByRole("button", { name: "In progress" }));
    await type("Title", " at 9");
    await userEvent.tab();
    await waitFor(() => expect(host.unanswered().filter((p) => WRITES.includes(p.cmd))).toHaveLength(2));
    const from = host.posted.length;
    await requestClose();
    await answerHeld("locked", 1);
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Title · Call the bank “Call the bank at 9”", "Status · Call the bank In progress"]);

    // The task goes by its title now.
    await answerHeld("ok");
    await waitFor(() => expect(items()).toEqual(["Status · Call the bank at 9 In progress"]));
    expect(closed()).toBe(false);
    expect(tasks[0].title).toBe("Call the bank at 9");

    writes = "ok";
    await requestClose();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual(["update status=in_progress"]);
    expect(tasks[0].status).toBe("in_progress");
  });

  it.each<{ name: string; session: boolean }>([
    { name: "the user's close names it at once", session: false },
    { name: "the session's end does not wait for it", session: true },
  ])("a message to the assistant waiting for its answer is no save: $name", async ({ session }) => {
    host.answer("ai_plan_assistant", () => undefined);
    await mount();
    await userEvent.click(screen.getByRole("button", { name: "Ask AI" }));
    await type("Tell Quillmark AI what to plan", "Plan my week{Control>}{Enter}{/Control}");
    await waitFor(() => expect(host.unanswered().map((p) => p.cmd)).toEqual(["ai_plan_assistant"]));
    if (session) {
      await endSession();
      await waitFor(() => expect(closed()).toBe(true));
    } else {
      await requestClose();
      await screen.findByRole("dialog", { name: "Not everything is saved" });
      expect(items()).toEqual(["Message to Quillmark AI · Not answered “Plan my week”"]);
      expect(closed()).toBe(false);
    }
    expect(host.posted.filter((p) => p.cmd === "ai_plan_assistant")).toHaveLength(1);
  });

  it("notes typed in a task deleted elsewhere are named by the task's title, also when closing again", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Notes", "Ask for Ada");
    // Another process deletes the task; the sheet stays open on it.
    tasks = tasks.filter((t) => t.title !== "Call the bank");
    await raise("plan-updated");
    await waitFor(() => expect(screen.queryByRole("button", { name: "Call the bank" })).toBeNull());
    const named = ["Notes · Call the bank “Ask for Ada” That task no longer exists."];
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(named);
    await requestClose();
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Saving your changes" })).toBeNull());
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(named);
    expect(host.posted.filter((p) => p.cmd === "plan_update_task")).toHaveLength(1);
  });

  it("when the window refuses to close after the fields were saved, focus goes back to the field the user was in", async () => {
    host.answer("window.close", () => ({ error: "Command window.close not found" }));
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    const title = screen.getByRole("textbox", { name: "Title" });
    await requestClose();
    await waitFor(() => expect(toastAdd).toHaveBeenCalledWith(expect.objectContaining({ title: "Couldn't close the window" })));
    expect(tasks[0].title).toBe("Call the bank at 9");
    await waitFor(() => expect(title).toHaveFocus());
    expect(screen.getByRole("dialog", { name: "Task" })).toBeInTheDocument();
  });

  it("says so when the window refuses to close, and the next request closes it", async () => {
    host.answer("window.close", () => ({ error: "Command window.close not found" }));
    await mount();
    await requestClose();
    await waitFor(() =>
      expect(toastAdd).toHaveBeenCalledWith({ title: "Couldn't close the window", description: "Command window.close not found", tone: "danger" }),
    );
    host.answer("window.close", () => ({ ok: null }));
    await requestClose();
    await waitFor(() => expect(host.posted.filter((p) => p.cmd === "window.close")).toHaveLength(2));
  });

  it("a Close anyway from the list closes the window", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Title", " at 9");
    writes = "locked";
    await requestClose();
    const dialog = await screen.findByRole("dialog", { name: "Not everything is saved" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Close anyway" }));
    expect(closed()).toBe(true);
  });
});

// The changes that are no typed text: each asked for while the plan is locked, shown as the plan
// holds it meanwhile, named by the close, and sent once when the window is closed again once free.
describe("every other change the plan has not taken", () => {
  const row = (title: string) => screen.getByRole("button", { name: title });

  it.each<{ name: string; act: () => Promise<void>; shows: () => void; named: string; sent: string; stored: () => unknown }>([
    {
      name: "a running timer paused",
      act: async () => {
        await openTask("Call the bank");
        await userEvent.click(screen.getByRole("button", { name: "Pause" }));
      },
      // Still running, as in the plan.
      shows: () => expect(screen.getByRole("button", { name: "Pause" })).toBeInTheDocument(),
      named: "Timer · Call the bank Paused",
      sent: "toggle 1",
      stored: () => [tasks[0].timer_started_at, tasks[0].tracked_seconds],
    },
    {
      name: "a task marked done",
      act: () => userEvent.click(screen.getByRole("button", { name: "Mark “Book the venue” done" })),
      shows: () => expect(screen.getByRole("button", { name: "Mark “Book the venue” done" })).toHaveAttribute("aria-pressed", "false"),
      named: "Status · Book the venue Done",
      sent: "update status=done",
      stored: () => tasks[1].status,
    },
    {
      name: "a task moved to Today",
      act: async () => {
        await userEvent.click(screen.getByText("Later this week"));
        await userEvent.click(within(row("Renew the lease")).getByRole("button", { name: "Do today" }));
      },
      shows: () => expect(within(row("Renew the lease")).getByRole("button", { name: "Do today" })).toBeInTheDocument(),
      named: "When · Renew the lease Today",
      sent: "update bucket=today",
      stored: () => tasks[2].bucket,
    },
    {
      name: "a task deleted",
      act: async () => {
        await openTask("Book the venue");
        await userEvent.click(screen.getByRole("button", { name: "Delete task" }));
      },
      shows: () => expect(row("Book the venue")).toBeInTheDocument(),
      named: "Task · Book the venue Deleted",
      sent: "delete 2",
      stored: () => tasks.map((t) => t.title),
    },
  ])("$name", async ({ act, shows, named, sent, stored }) => {
    tasks = [
      taskRecord(1, { title: "Call the bank", timer_started_at: 500 }),
      taskRecord(2, { title: "Book the venue" }),
      taskRecord(3, { title: "Renew the lease", bucket: "this_week" }),
    ];
    const before = stored();
    await mount();
    writes = "locked";
    await act();
    await waitFor(() => expect(toastAdd).toHaveBeenCalledWith(expect.objectContaining({ tone: "danger" })));
    shows();
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual([named]);
    await userEvent.click(screen.getByRole("button", { name: "Keep window open" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull());
    expect(stored()).toEqual(before);

    writes = "ok";
    const from = host.posted.length;
    await requestClose();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual([sent]);
    expect(stored()).not.toEqual(before);
    expect(closedWith()).toEqual([{}]);
  });

  it("a task renamed by another program names its update by the title it has now", async () => {
    await mount();
    await openTask("Call the bank");
    await failBack("Add an update");
    tasks = tasks.map((t) => (t.id === 1 ? { ...t, title: "Ring the bank" } : t));
    await raise("plan-updated");
    await waitFor(() => expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Ring the bank"));
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Update on “Ring the bank” “Buy stamps”"]);
  });

  it("a message named as not answered leaves the list once its answer comes, and with nothing left the window goes", async () => {
    host.answer("ai_plan_assistant", () => undefined);
    await mount();
    await userEvent.click(screen.getByRole("button", { name: "Ask AI" }));
    await type("Tell Quillmark AI what to plan", "Plan my week{Control>}{Enter}{/Control}");
    await requestClose();
    await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(items()).toEqual(["Message to Quillmark AI · Not answered “Plan my week”"]);
    const [asked] = host.unanswered().filter((p) => p.cmd === "ai_plan_assistant");
    await act(async () => host.ok(asked.id, { reply: "Done.", actions: [] }));
    await waitFor(() => expect(closed()).toBe(true));
    expect(closedWith()).toEqual([{}]);
  });

  it("Close anyway asks the shell to drop what is still queued", async () => {
    await mount();
    writes = "held";
    await userEvent.click(screen.getByRole("button", { name: "Mark “Book the venue” done" }));
    await requestClose();
    await userEvent.click(await screen.findByRole("button", { name: "Close anyway" }));
    expect(closedWith()).toEqual([{ dropQueued: true }]);
  });
});

// The user's steps before the session ends.
const titleTyped = async () => {
  await openTask("Call the bank");
  await type("Title", " at 9");
};
const quickAddFailed = () => failBack("New task");

describe("the desktop session ending", () => {
  it.each<{ name: string; before: () => Promise<void>; atEnd: "ok" | "locked"; sent: string[] }>([
    { name: "a title typed with no Enter is saved, then the window closes", before: titleTyped, atEnd: "ok", sent: ["update title=Call the bank at 9"] },
    { name: "a quick add that failed is sent again", before: quickAddFailed, atEnd: "ok", sent: ["create Buy stamps"] },
    {
      name: "the plan still locked: nothing is asked, the window closes all the same",
      before: titleTyped,
      atEnd: "locked",
      sent: ["update title=Call the bank at 9"],
    },
    {
      name: "told while the window lists what is unsaved: it is sent again, and the window closes",
      before: async () => {
        writes = "locked";
        await titleTyped();
        await requestClose();
        await screen.findByRole("dialog", { name: "Not everything is saved" });
      },
      atEnd: "ok",
      sent: ["update title=Call the bank at 9"],
    },
  ])("$name", async ({ before, atEnd, sent }) => {
    await mount();
    await waitFor(() => expect(host.posted.some((p) => p.cmd === "event.listen" && p.args.event === "session-ending")).toBe(true));
    await before();
    const from = host.posted.length;
    writes = atEnd;
    await endSession();
    await waitFor(() => expect(closed()).toBe(true));
    expect(writesSince(from).map(said)).toEqual(sent);
    expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull();
  });

  it("waits for a write on its way before the window goes, and shows no dialog meanwhile", async () => {
    await mount();
    await titleTyped();
    writes = "held";
    await endSession();
    await settled();
    expect(closed()).toBe(false);
    expect(screen.queryByRole("dialog", { name: "Saving your changes" })).toBeNull();
    await answerHeld("ok");
    await waitFor(() => expect(closed()).toBe(true));
    expect(tasks[0].title).toBe("Call the bank at 9");
  });
});

describe("the closing dialog's own controls", () => {
  it("names its ✕ for what it does, keeping the window, and has no other control named Close", async () => {
    await mount();
    await titleTyped();
    writes = "locked";
    await requestClose();
    const dialog = await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(within(dialog).queryByRole("button", { name: "Close" })).toBeNull();
    const cross = within(dialog).getByRole("button", { name: "Back to the window" });
    expect(cross.closest(".qlm-overlay-header")).not.toBeNull();
    await userEvent.click(cross);
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull());
    expect(closed()).toBe(false);
  });
});

// A restart leaves the window as a close does: what the page holds is saved first through the same
// closing, and what cannot be stored is named, with the choice to keep the window (nothing is then
// installed) or restart anyway. From the moment the restart is asked the page says so and takes no
// typing; when it fails, the page is as it was.
describe("restarting", () => {
  // jsdom lays nothing out, so the page would take no control for shown and give focus back to
  // none: here a control is shown unless it is hidden, and is in view, as in the window.
  const layout = {
    checkVisibility(this: Element) {
      return this.closest("[hidden]") === null;
    },
    scrollIntoView() {},
  };
  beforeEach(() => {
    Object.assign(Element.prototype, layout);
  });
  afterEach(() => {
    for (const name of Object.keys(layout)) delete (Element.prototype as unknown as Record<string, unknown>)[name];
  });

  /**
   * Asks for a restart as "Update and restart" does. `installing` is when its update began to be
   * installed (how many posts came before), `outcome` what the restart came to; the install ends
   * when `installed` resolves, at once without it.
   */
  async function restart(installed?: Promise<void>) {
    const { restartApp } = await import("../restarting");
    const run: { installing?: number; outcome?: unknown } = {};
    const done = restartApp(async () => {
      run.installing = host.posted.length;
      await installed;
    }).then(
      (restarted) => void (run.outcome = restarted),
      (error: unknown) => void (run.outcome = error),
    );
    return { run, done };
  }
  const restartDialog = () => screen.queryByRole("dialog", { name: "Restarting Quillmark…" });
  /** How the shell was asked to restart, each time. */
  const restartsAsked = () => host.posted.filter((p) => p.cmd === "process.restart").map((p) => p.args);
  const notesFailed = async () => {
    writes = "locked";
    await openTask("Book the venue");
    await type("Notes", "Ask for the terrace");
    await closeSheet();
    await settled();
  };

  it.each<{ name: string; before: () => Promise<void>; sent: string[] }>([
    { name: "nothing unsaved", before: async () => {}, sent: [] },
    { name: "a title typed with no Enter", before: titleTyped, sent: ["update title=Call the bank at 9"] },
    { name: "notes whose save failed while another program held the plan", before: notesFailed, sent: ["update notes=Ask for the terrace"] },
    { name: "a quick add that failed", before: quickAddFailed, sent: ["create Buy stamps"] },
  ])("$name: stored first, then the update is installed and the new process started", async ({ before, sent }) => {
    await mount();
    await before();
    writes = "ok";
    const from = host.posted.length;
    const { run, done } = await restart();
    await waitFor(() => expect(restartsAsked()).toEqual([{}]));
    expect(writesSince(from).map(said)).toEqual(sent);
    // Installed once all of it was stored.
    expect(run.installing).toBe(from + sent.length);
    expect(host.unanswered().filter((p) => WRITES.includes(p.cmd))).toEqual([]);
    expect(screen.queryByRole("dialog", { name: "Not everything is saved" })).toBeNull();
    // Asked again meanwhile, nothing more is asked of the shell.
    const second = await restart();
    await second.done;
    expect(second.run).toEqual({ outcome: false });
    expect(restartsAsked()).toEqual([{}]);

    // The new process has started: the page says it is restarting until its window goes.
    await act(async () => host.ok(host.last("process.restart")!.id, null));
    await done;
    expect(run.outcome).toBe(true);
    expect(restartDialog()).not.toBeNull();
  });

  it("the plan still held: names what is not stored; kept open, nothing is installed and the fields take typing, and once free the next restart stores it", async () => {
    await mount();
    await openTask("Call the bank");
    await type("Notes", "Ask for Ada");
    const notes = screen.getByRole("textbox", { name: "Notes" });
    writes = "locked";
    const { run, done } = await restart();
    const dialog = await screen.findByRole("dialog", { name: "Not everything is saved" });
    expect(dialog).toHaveTextContent("If you restart now, these changes are lost.");
    expect(items()).toEqual(["Notes · Call the bank “Ask for Ada”"]);
    expect(within(dialog).getAllByRole("button").map((b) => b.textContent || b.getAttribute("aria-label"))).toEqual([
      "Back to the window",
      "Keep window open",
      "Restart anyway",
    ]);

    await userEvent.click(within(dialog).getByRole("button", { name: "Keep window open" }));
    await done;
    expect(run).toEqual({ outcome: false });
    expect(restartsAsked()).toEqual([]);
    await waitFor(() => expect(notes).toHaveFocus());
    expect(notes.closest("[inert]")).toBeNull();
    await userEvent.type(notes, " soon");
    expect(notes).toHaveValue("Ask for Ada soon");

    writes = "ok";
    await restart();
    await waitFor(() => expect(restartsAsked()).toEqual([{}]));
    expect(tasks[0].notes).toBe("Ask for Ada soon");
  });

  it("Restart anyway installs the update and restarts, dropping what is still queued", async () => {
    await mount();
    await titleTyped();
    const title = screen.getByRole("textbox", { name: "Title" });
    writes = "locked";
    const { run } = await restart();
    await userEvent.click(await screen.findByRole("button", { name: "Restart anyway" }));
    await waitFor(() => expect(restartsAsked()).toEqual([{ dropQueued: true }]));
    expect(run.installing).toBeDefined();
    // The button pressed went with the list: focus stays in the dialog, off the page behind it.
    const dialog = restartDialog()!;
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    expect(title.closest("[inert]")).not.toBeNull();
  });

  it.each([
    { where: "a field of the page", field: "New task", open: async () => {} },
    { where: "a field of the task sheet, saved first", field: "Notes", open: () => openTask("Call the bank") },
  ])("from $where: says so from the moment it is asked and takes no typing, and gives the page back as it was when it fails", async ({ field, open }) => {
    await mount();
    await open();
    const input = screen.getByRole("textbox", { name: field });
    await userEvent.type(input, "Half a thought");
    // A save of the sheet's notes waits for the plan: the page says it is restarting meanwhile.
    writes = "held";
    const { run, done } = await restart();

    const dialog = await screen.findByRole("dialog", { name: "Restarting Quillmark…" });
    expect(dialog).toHaveTextContent("This window closes once the new one is open.");
    // Nothing to press: the restart is not the dialog's to call off.
    expect(within(dialog).queryAllByRole("button")).toEqual([]);
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    expect(input.closest("[inert]")).not.toBeNull();
    await userEvent.keyboard(" and more{Enter}{Escape}");
    await answerHeld("ok");
    await waitFor(() => expect(restartsAsked()).toEqual([{}]));
    await userEvent.keyboard(" and more{Enter}{Escape}");
    expect(restartDialog()).not.toBeNull();
    expect(input).toHaveValue("Half a thought");

    await act(async () => host.fail(host.last("process.restart")!.id, "The new process ended with exit status 3 before it had started"));
    await done;
    expect(run.outcome).toBe("The new process ended with exit status 3 before it had started");
    await waitFor(() => expect(restartDialog()).toBeNull());
    await waitFor(() => expect(input).toHaveFocus());
    expect(input.closest("[inert]")).toBeNull();
    await userEvent.keyboard(" and more");
    expect(input).toHaveValue("Half a thought and more");
  });

  it("tells of the update's download in its own words while it runs, and no toast of it stands under it", async () => {
    await mount();
    const { restartApp } = await import("../restarting");
    const { toast } = await import("../design/toast");
    let install = () => {};
    const installed = new Promise<void>((resolve) => (install = resolve));
    const outcome = restartApp(() => toast.during(installed, { title: "Downloading the update…" })).catch((error: unknown) => error);
    const dialog = await screen.findByRole("dialog", { name: "Restarting Quillmark…" });
    await waitFor(() => expect(dialog).toHaveTextContent("Downloading the update…"));
    expect([...document.querySelectorAll(".qlm-toast-title")].map((title) => title.textContent)).not.toContain("Downloading the update…");
    act(install);
    await waitFor(() => expect(dialog).toHaveTextContent("This window closes once the new one is open."));
    await waitFor(() => expect(restartsAsked()).toEqual([{}]));
    await act(async () => host.fail(host.last("process.restart")!.id, "The new process ended with exit status 3 before it had started"));
    expect(await outcome).toBe("The new process ended with exit status 3 before it had started");
  });

  // The user's close wins: the window closes as the restart would have left it, and nothing of the
  // restart comes after (the shell stops a new process already starting).
  it.each<{ name: string; pending: "held" | "nothing" | "locked"; how: Record<string, unknown>; asked: number }>([
    { name: "while it saves", pending: "held", how: {}, asked: 0 },
    { name: "while its update is installed", pending: "nothing", how: {}, asked: 0 },
    { name: "while the new process starts, after Restart anyway", pending: "locked", how: { dropQueued: true }, asked: 1 },
  ])("the window closed $name: it closes as the restart would have left it, and nothing restarts", async ({ pending, how, asked }) => {
    await mount();
    if (pending !== "nothing") await titleTyped();
    let install = () => {};
    const installed = new Promise<void>((resolve) => (install = resolve));
    writes = pending === "nothing" ? "ok" : pending;
    const { run, done } = await restart(installed);
    if (pending === "held") await waitFor(() => expect(host.unanswered().filter((p) => WRITES.includes(p.cmd))).toHaveLength(1));
    if (pending === "nothing") await waitFor(() => expect(run.installing).toBeDefined());
    if (pending === "locked") {
      await userEvent.click(await screen.findByRole("button", { name: "Restart anyway" }));
      install();
      await waitFor(() => expect(restartsAsked()).toHaveLength(1));
    }
    await requestClose();
    await answerHeld("ok");
    install();
    await done;
    await waitFor(() => expect(closedWith()).toEqual([how]));
    expect(run.outcome).toBe(false);
    expect(restartsAsked()).toHaveLength(asked);
  });
});
