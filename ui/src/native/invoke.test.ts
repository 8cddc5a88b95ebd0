import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../../test/fakeHost";

let host: FakeHost;
let bridge: typeof import("./invoke");
let events: typeof import("./event");

beforeEach(async () => {
  vi.resetModules();
  host = installFakeHost();
  bridge = await import("./invoke");
  events = await import("./event");
});

afterEach(() => removeFakeHost());

describe("invoke", () => {
  it("posts one message per call with fresh positive ids and an object of arguments", () => {
    void bridge.invoke("plan_list_tasks");
    void bridge.invoke("plan_create_task", { title: "Call the bank" });
    expect(host.posted).toEqual([
      { kind: "invoke", id: 1, cmd: "plan_list_tasks", args: {} },
      { kind: "invoke", id: 2, cmd: "plan_create_task", args: { title: "Call the bank" } },
    ]);
  });

  it("settles each call by its own id, whatever the order of the answers", async () => {
    const first = bridge.invoke("a");
    const second = bridge.invoke("b");
    host.ok(2, { n: 2 });
    host.fail(1, "Give the task a name.");
    await expect(second).resolves.toEqual({ n: 2 });
    // The rejection is the native error text itself, not an Error wrapping it.
    await first.then(
      () => expect.unreachable(),
      (error) => expect(error).toBe("Give the task a name."),
    );
  });

  it("ignores answers nobody waits for and text that is not JSON", async () => {
    const call = bridge.invoke("a");
    expect(() => host.ok(99, 1)).not.toThrow();
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => window.__quillmarkReceive!("{not json")).not.toThrow();
    spy.mockRestore();
    host.ok(1, "fine");
    host.ok(1, "twice");
    await expect(call).resolves.toBe("fine");
  });

  it("knows it runs in the desktop shell only when the host has a post function", async () => {
    expect(bridge.isDesktopShell).toBe(true);
    removeFakeHost();
    vi.resetModules();
    const plain = await import("./invoke");
    expect(plain.isDesktopShell).toBe(false);
    await expect(plain.invoke("x")).rejects.toBeTypeOf("string");
  });
});

describe("callbacks", () => {
  it("calls a lasting callback every time and a one-shot callback once", () => {
    const lasting = vi.fn();
    const once = vi.fn();
    const a = bridge.transformCallback(lasting);
    const b = bridge.transformCallback(once, true);
    expect(a).not.toBe(b);
    for (let i = 0; i < 2; i++) {
      host.deliver({ kind: "callback", callback: a, payload: i });
      host.deliver({ kind: "callback", callback: b, payload: i });
    }
    expect(lasting.mock.calls).toEqual([[0], [1]]);
    expect(once.mock.calls).toEqual([[0]]);
  });

  it("drops an unregistered callback and ignores unknown ids", () => {
    const fn = vi.fn();
    const id = bridge.transformCallback(fn);
    bridge.unregisterCallback(id);
    host.deliver({ kind: "callback", callback: id, payload: 1 });
    host.deliver({ kind: "callback", callback: 4242, payload: 1 });
    expect(fn).not.toHaveBeenCalled();
  });
});

describe("events", () => {
  it("listens through the shell and ends the subscription handler first, then unlisten", async () => {
    host.answer("event.listen", () => ({ ok: 7 }));
    const handler = vi.fn();
    const unlisten = await events.listen("plan-updated", handler);
    const listenCall = host.last("event.listen")!;
    expect(listenCall.args).toMatchObject({ event: "plan-updated", target: { kind: "Any" } });
    const handlerId = listenCall.args.handler as number;

    const event = { event: "plan-updated", id: 7, payload: null };
    host.deliver({ kind: "callback", callback: handlerId, payload: event });
    expect(handler).toHaveBeenCalledWith(event);

    const ended = unlisten();
    // An event already on its way once unlisten is called reaches no one.
    host.deliver({ kind: "callback", callback: handlerId, payload: event });
    expect(handler).toHaveBeenCalledTimes(1);
    const unlistenCall = host.last("event.unlisten")!;
    expect(unlistenCall.args).toEqual({ event: "plan-updated", eventId: 7 });
    host.ok(unlistenCall.id, null);
    await expect(ended).resolves.toBeNull();
  });

  it("drops the handler when the shell refuses to listen", async () => {
    host.answer("event.listen", () => ({ error: "event.listen not allowed on window main" }));
    const handler = vi.fn();
    await expect(events.listen("plan-updated", handler)).rejects.toBe("event.listen not allowed on window main");
    const handlerId = host.last("event.listen")!.args.handler as number;
    host.deliver({ kind: "callback", callback: handlerId, payload: {} });
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("channels", () => {
  it.each([
    ["in order", [0, 1, 2, "end"]],
    ["reversed", ["end", 2, 1, 0]],
    ["shuffled", [1, "end", 0, 2]],
  ])("delivers messages in index order when they arrive %s", (_name, arrival) => {
    const got: unknown[] = [];
    const channel = new bridge.Channel<string>((m) => got.push(m));
    for (const step of arrival) {
      const payload = step === "end" ? { index: 3, end: true } : { index: step, message: `m${step}` };
      host.deliver({ kind: "callback", callback: channel.id, payload });
    }
    expect(got).toEqual(["m0", "m1", "m2"]);
    // After the end the channel's callback is gone: even the index that would come next is not delivered.
    host.deliver({ kind: "callback", callback: channel.id, payload: { index: 3, message: "late" } });
    expect(got).toEqual(["m0", "m1", "m2"]);
  });

  it("holds an early message until the gap before it is filled", () => {
    const got: unknown[] = [];
    const channel = new bridge.Channel<string>((m) => got.push(m));
    host.deliver({ kind: "callback", callback: channel.id, payload: { index: 1, message: "b" } });
    expect(got).toEqual([]);
    host.deliver({ kind: "callback", callback: channel.id, payload: { index: 0, message: "a" } });
    expect(got).toEqual(["a", "b"]);
  });

  it("goes to the shell as its callback id, as the updater's progress channel does", async () => {
    const { Update } = await import("./updater");
    const update = new Update({ rid: 5, currentVersion: "0.2.1", version: "0.3.0", rawJson: {} });
    const done = update.downloadAndInstall();
    const call = host.last("updater.download_and_install")!;
    expect(call.args.rid).toBe(5);
    expect(call.args.onEvent).toBeTypeOf("number");
    host.ok(call.id, null);
    await expect(done).resolves.toBeUndefined();
  });
});

describe("resources", () => {
  it("closes a resource by its id", async () => {
    const closing = new bridge.Resource(9).close();
    const call = host.last("resources.close")!;
    expect(call.args).toEqual({ rid: 9 });
    host.ok(call.id, null);
    await expect(closing).resolves.toBeNull();
  });
});
