import { waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../test/fakeHost";

const toastAdd = vi.fn();
vi.mock("./design/toast", () => ({ toast: { add: (o: unknown) => toastAdd(o), close: vi.fn() } }));

type Commands = typeof import("./commands");

async function load(options: { desktop: boolean; search: string }): Promise<{ c: Commands; host?: FakeHost }> {
  vi.resetModules();
  window.history.replaceState(null, "", `/${options.search}`);
  const host = options.desktop ? installFakeHost() : undefined;
  return { c: await import("./commands"), host };
}

afterEach(() => {
  removeFakeHost();
  toastAdd.mockReset();
  window.history.replaceState(null, "", "/");
});

describe("in the desktop shell", () => {
  let c: Commands;
  let host: FakeHost;
  beforeEach(async () => {
    // "demo" in the address changes nothing inside the shell.
    ({ c, host } = (await load({ desktop: true, search: "?demo" })) as { c: Commands; host: FakeHost });
  });

  it.each<[string, (c: Commands) => Promise<unknown>, string, Record<string, unknown>]>([
    ["a title alone", (c) => c.planCommands.create("Call the bank"), "plan_create_task", { title: "Call the bank" }],
    [
      "title, bucket and project",
      (c) => c.planCommands.create("Plan", "backlog", "Office"),
      "plan_create_task",
      { title: "Plan", bucket: "backlog", project: "Office" },
    ],
    ["activity without a limit", (c) => c.planCommands.activity(), "plan_activity", { limit: 50 }],
    ["activity with a limit", (c) => c.planCommands.activity(60), "plan_activity", { limit: 60 }],
    ["a file of a task", (c) => c.planCommands.detachFile(3, 8), "plan_detach_file", { id: 3, fileId: 8 }],
    [
      "a patch that clears",
      (c) => c.planCommands.update(3, { due_at: null }),
      "plan_update_task",
      { id: 3, patch: { due_at: null } },
    ],
    ["no arguments", (c) => c.planCommands.list(), "plan_list_tasks", {}],
    ["a report period", (c) => c.planCommands.report(10, 20), "plan_report", { from: 10, to: 20 }],
    ["the executable path", (c) => c.mcpCommand(), "mcp_command", {}],
    ["opening a file", (c) => c.openFile("/tmp/a.pdf"), "open_file", { path: "/tmp/a.pdf" }],
  ])("sends %s under the dispatcher's keys", (_name, call, cmd, args) => {
    void call(c).catch(() => undefined);
    expect(host.posted).toEqual([{ kind: "invoke", id: 1, cmd, args }]);
  });

  it("hands back the native answer and the native error text unchanged", async () => {
    host.answer("plan_list_tasks", () => ({ ok: [] }));
    host.answer("plan_delete_task", () => ({ error: "That task no longer exists." }));
    await expect(c.planCommands.list()).resolves.toEqual([]);
    await expect(c.planCommands.remove(4)).rejects.toBe("That task no longer exists.");
  });

  it.each<[string, unknown, string[]]>([
    ["a cancelled dialog", null, []],
    ["one path", "/home/a/plan.pdf", ["/home/a/plan.pdf"]],
    ["several paths", ["/a", "/b"], ["/a", "/b"]],
  ])("turns %s into a list of paths", async (_name, answer, expected) => {
    host.answer("dialog.open", () => ({ ok: answer }));
    await expect(c.pickFilesToAttach()).resolves.toEqual(expected);
    expect(host.last("dialog.open")!.args).toEqual({
      options: { multiple: true, directory: false, title: "Attach files" },
    });
  });

  it("subscribes to plan-updated and ends the subscription", async () => {
    host.answer("event.listen", () => ({ ok: 3 }));
    host.answer("event.unlisten", () => ({ ok: null }));
    const seen = vi.fn();
    const stop = await c.planCommands.onUpdated(seen);
    const handler = host.last("event.listen")!.args.handler as number;
    host.deliver({ kind: "callback", callback: handler, payload: { event: "plan-updated", id: 3, payload: null } });
    expect(seen).toHaveBeenCalledTimes(1);
    await stop();
    expect(host.last("event.unlisten")!.args).toEqual({ event: "plan-updated", eventId: 3 });
  });

  it("hears the user close the window, and closes it through the window service", async () => {
    host.answer("event.listen", () => ({ ok: 4 }));
    const heard = vi.fn();
    await c.onCloseRequested(heard);
    expect(host.last("event.listen")!.args).toMatchObject({ event: "close-requested", target: { kind: "Any" } });
    const handler = host.last("event.listen")!.args.handler as number;
    host.deliver({ kind: "callback", callback: handler, payload: { event: "close-requested", id: 4, payload: null } });
    expect(heard).toHaveBeenCalledTimes(1);

    host.answer("window.close", () => ({ ok: null }));
    await c.closeWindow();
    expect(host.last("window.close")!.args).toEqual({});
  });

  it("waits for the plan writes on their way, also one sent while it waits, and not for reads", async () => {
    const order: string[] = [];
    void c.planCommands.list();
    const update = c.planCommands.update(1, { title: "Call the bank" });
    const settled = c.writesSettled().then(() => order.push("all settled"));
    const note = c.planCommands.addNote("Buy stamps").then(() => order.push("note stored"));
    host.fail(2, "database is locked");
    await expect(update).rejects.toBe("database is locked");
    // The update failed; the note sent meanwhile still waits, and so does the wait.
    host.ok(3, []);
    await Promise.all([note, settled]);
    expect(order).toEqual(["note stored", "all settled"]);
    // The listing was never answered, and was not waited for.
    expect(host.posted.map((p) => p.cmd)).toEqual(["plan_list_tasks", "plan_update_task", "plan_add_note"]);
  });

  it.each<[string, "ok" | "refused" | "locked", string[], string[]]>([
    ["stored, the next goes out", "ok", ["plan_update_task", "plan_add_note"], ["stored", "stored"]],
    ["refused by the plan, the next goes out", "refused", ["plan_update_task", "plan_add_note"], ["Give the task a name.", "stored"]],
    ["failing on the lock, the rest fail at once, unsent", "locked", ["plan_update_task"], ["database is locked", "database is locked"]],
  ])("writes in turn go one after another, after those on their way: the one before %s", async (_name, first, sent, outcomes) => {
    const outcome = (call: Promise<unknown>) => call.then(() => "stored", (error: unknown) => String(error));
    const before = outcome(c.planCommands.update(1, { title: "" }));
    const { end } = c.writeInTurn();
    const note = outcome(c.planCommands.addNote("Buy stamps"));
    // Nothing goes out while the write before waits for the plan.
    await Promise.resolve();
    expect(host.posted.map((p) => p.cmd)).toEqual(["plan_update_task"]);
    if (first === "ok") host.ok(1, {});
    else host.fail(1, first === "refused" ? "Give the task a name." : "database is locked");
    await waitFor(() => expect(host.posted.map((p) => p.cmd)).toEqual(sent));
    if (sent.length === 2) host.ok(2, []);
    expect([await before, await note]).toEqual(outcomes);

    // Ended, writes go out as they are asked for again, also with the plan locked before.
    end();
    void c.planCommands.addNote("Post the forms");
    void c.planCommands.addNote("Call Ada");
    expect(host.posted.slice(-2).map((p) => p.args.body)).toEqual(["Post the forms", "Call Ada"]);
  });
  it("once one write on its way fails on the lock, the plan is known held: writes in turn fail at once, while the others on their way still wait", async () => {
    const outcome = (call: Promise<unknown>) => call.then(() => "stored", (error: unknown) => String(error));
    const first = outcome(c.planCommands.update(1, { title: "Call the bank" }));
    const second = outcome(c.planCommands.update(1, { project: "Home" }));
    const turn = c.writeInTurn();
    let held = false;
    void turn.held.then(() => (held = true));
    const note = outcome(c.planCommands.addNote("Buy stamps"));
    host.fail(1, "database is locked");
    expect(await note).toBe("database is locked");
    expect(held).toBe(true);
    expect(await first).toBe("database is locked");
    // The second still waits for the plan, and nothing more went out.
    expect(host.unanswered().map((p) => p.cmd)).toEqual(["plan_update_task"]);
    expect(host.posted.map((p) => p.cmd)).toEqual(["plan_update_task", "plan_update_task"]);
    host.ok(2, {});
    expect(await second).toBe("stored");
    turn.end();
  });

  it.each<[string, "ok" | "refused"]>([
    ["stored", "ok"],
    ["refused by the plan", "refused"],
  ])("a write on its way %s does not tell the plan held", async (_name, reply) => {
    const update = c.planCommands.update(1, { title: "" }).catch(() => undefined);
    const turn = c.writeInTurn();
    let held = false;
    void turn.held.then(() => (held = true));
    if (reply === "ok") host.ok(1, {});
    else host.fail(1, "Give the task a name.");
    await update;
    await c.writesSettled();
    expect(held).toBe(false);
    turn.end();
  });
});

describe("in a plain browser", () => {
  it("refuses commands with the desktop-only sentence and keeps the fallbacks", async () => {
    const { c } = await load({ desktop: false, search: "" });
    await expect(c.planCommands.list()).rejects.toThrow("This works in the Quillmark desktop app.");
    await expect(c.openFile("/a")).rejects.toThrow("This works in the Quillmark desktop app.");
    await expect(c.mcpCommand()).resolves.toBe("/Applications/Quillmark.app/Contents/MacOS/quillmark");
    await expect(c.pickFilesToAttach()).rejects.toThrow("Attaching files works in the Quillmark desktop app.");
    const stop = await c.planCommands.onUpdated(() => {});
    expect(stop()).toBeUndefined();
    // No window to close: nothing listens, and closing is refused.
    await c.onCloseRequested(() => {});
    await expect(c.closeWindow()).rejects.toThrow("This works in the Quillmark desktop app.");
  });
});

describe("in demo mode", () => {
  it("answers from the mock and the preview's fixed paths", async () => {
    const { c } = await load({ desktop: false, search: "?demo" });
    const tasks = await c.planCommands.list();
    expect(tasks.length).toBeGreaterThan(0);
    await expect(c.mcpCommand()).resolves.toBe("/Applications/Quillmark.app/Contents/MacOS/quillmark");
    await expect(c.openFile("/a")).resolves.toBeNull();
    await expect(c.pickFilesToAttach()).resolves.toEqual(["/Users/demo/Documents/Clients/Hillside/site-plan.pdf"]);
    await expect(c.planCommands.create("  ")).rejects.toThrow("Give the task a name.");
  });
});

describe("failures shown to the user", () => {
  it.each<[string, unknown, string]>([
    ["a native error text", "Give the task a name.", "Give the task a name."],
    ["an error object", new Error("This works in the Quillmark desktop app."), "This works in the Quillmark desktop app."],
    ["an object with a message", { message: "disk full" }, "disk full"],
    ["anything else", 42, "42"],
  ])("shows %s without a prefix", async (_name, failure, text) => {
    const { c } = await load({ desktop: false, search: "" });
    expect(c.errorMessage(failure)).toBe(text);
    c.errorToast("Couldn't add the task")(failure);
    expect(toastAdd).toHaveBeenCalledWith({ title: "Couldn't add the task", description: text, tone: "danger" });
  });

  it("runs a command: its answer passes through, a failure becomes the toast and an empty answer", async () => {
    const { c } = await load({ desktop: false, search: "" });
    await expect(c.withFailureToast("Couldn't save the note", async () => [1])).resolves.toEqual([1]);
    expect(toastAdd).not.toHaveBeenCalled();
    await expect(c.withFailureToast("Couldn't save the note", () => Promise.reject("database is locked"))).resolves.toBeUndefined();
    expect(toastAdd).toHaveBeenCalledWith({ title: "Couldn't save the note", description: "database is locked", tone: "danger" });
  });
});

describe("a failure told apart: the plan's refusal, or the plan not reached", () => {
  it.each<[string, unknown, boolean]>([
    ["a native refusal", "Give the task a name.", true],
    ["a task gone meanwhile", "That task no longer exists.", true],
    ["the demo's refusal", new Error("Give the task a name."), true],
    ["the file locked past the wait", "database is locked", false],
    ["a table locked by another connection", "database table is locked", false],
    ["a file that could not be written", "disk I/O error", false],
    ["the native connection out of use", "poisoned lock: another task failed inside", false],
    ["no bridge", "The Quillmark desktop shell is not available.", false],
    ["a plain browser", new Error("This works in the Quillmark desktop app."), false],
  ])("%s", async (_name, failure, refused) => {
    const { c } = await load({ desktop: false, search: "" });
    expect(c.isRefusal(failure)).toBe(refused);
  });
});
