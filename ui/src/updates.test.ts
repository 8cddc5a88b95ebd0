import { waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../test/fakeHost";

const toastAdd = vi.fn();
const toastDuring = vi.fn();
vi.mock("./design/toast", () => ({
  toast: {
    add: (o: unknown) => toastAdd(o),
    close: vi.fn(),
    during: (work: Promise<unknown>, o: unknown) => {
      toastAdd(o);
      toastDuring(work);
      return work;
    },
  },
}));

const KEY = "quillmark-last-update-check";
const NOW = Date.UTC(2026, 2, 4, 10);
const HOUR = 3600 * 1000;

let host: FakeHost;
let updates: typeof import("./updates");

const offer = (body: string | null) => ({
  ok: { rid: 4, currentVersion: "0.2.1", version: "0.3.0", date: null, body, rawJson: {} },
});

async function load(desktop = true) {
  vi.resetModules();
  if (desktop) host = installFakeHost();
  updates = await import("./updates");
}

const checks = () => host.posted.filter((p) => p.cmd === "updater.check");
const titles = () => toastAdd.mock.calls.map(([o]) => (o as { title: string }).title);

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  localStorage.clear();
  await load();
  host.answer("updates_enabled", () => ({ ok: true }));
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
  toastAdd.mockReset();
  toastDuring.mockReset();
});

describe("checkForUpdates", () => {
  it.each([
    ["answers false", { ok: false }],
    ["fails", { error: "Command updates_enabled not found" }],
  ])("does nothing and stores nothing when updates_enabled %s", async (_name, reply) => {
    host.answer("updates_enabled", () => reply);
    await expect(updates.checkForUpdates(false)).resolves.toBeUndefined();
    await updates.dailyUpdateCheck();
    expect(checks()).toHaveLength(0);
    expect(toastAdd).not.toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("never checks outside the desktop shell", async () => {
    removeFakeHost();
    await load(false);
    await expect(updates.updatesEnabled()).resolves.toBe(false);
    await expect(updates.checkForUpdates(false)).resolves.toBeUndefined();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    [false, ["Quillmark is up to date"]],
    [true, []],
  ])("stores the time of a check that finds nothing (quiet %s)", async (quiet, shown) => {
    host.answer("updater.check", () => ({ ok: null }));
    await expect(updates.checkForUpdates(quiet)).resolves.toBeUndefined();
    expect(checks()[0].args).toEqual({ headers: {} });
    expect(localStorage.getItem(KEY)).toBe(String(NOW));
    expect(titles()).toEqual(shown);
  });

  it.each([
    [false, ["Couldn't check for updates"]],
    [true, []],
  ])("stores nothing when the check fails (quiet %s)", async (quiet, shown) => {
    host.answer("updater.check", () => ({ error: "Could not fetch a valid release JSON from the remote" }));
    await expect(updates.checkForUpdates(quiet)).resolves.toBeUndefined();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(titles()).toEqual(shown);
    if (!quiet) {
      expect(toastAdd.mock.calls[0][0]).toMatchObject({
        tone: "warning",
        description: "Could not fetch a valid release JSON from the remote",
      });
    }
  });

  it.each([
    ["notes of two lines", "Faster reports\nand fixes", "Faster reports"],
    ["empty notes", "", "Install it now; Quillmark restarts in a few seconds."],
    ["no notes", null, "Install it now; Quillmark restarts in a few seconds."],
    ["an empty first line", "\nDetails", "Install it now; Quillmark restarts in a few seconds."],
  ])("offers an update with %s until it is dismissed", async (_name, body, description) => {
    host.answer("updater.check", () => offer(body));
    await expect(updates.checkForUpdates(true)).resolves.toBe("0.3.0");
    expect(toastAdd).toHaveBeenCalledTimes(1);
    expect(toastAdd.mock.calls[0][0]).toMatchObject({
      title: "Quillmark 0.3.0 is available",
      description,
      tone: "info",
      timeout: 0,
      action: { label: "Update and restart" },
    });
  });
});

describe("a missing updater script", () => {
  afterEach(() => {
    vi.doUnmock("./native/lazy");
  });

  it("rejects the check without a toast, and the daily check ignores it", async () => {
    vi.doMock("./native/lazy", () => ({
      loadDialog: vi.fn(),
      loadProcess: vi.fn(),
      loadUpdater: () => Promise.reject(new TypeError("Failed to fetch dynamically imported module")),
    }));
    await load();
    host.answer("updates_enabled", () => ({ ok: true }));
    await expect(updates.checkForUpdates(false)).rejects.toThrow("Failed to fetch dynamically imported module");
    await expect(updates.dailyUpdateCheck()).resolves.toBeUndefined();
    expect(toastAdd).not.toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBeNull();
  });
});

describe("Update and restart", () => {
  async function press() {
    host.answer("updater.check", () => offer("Notes"));
    await updates.checkForUpdates(true);
    const { action } = toastAdd.mock.calls[0][0] as { action: { onClick: () => void } };
    action.onClick();
    await waitFor(() => expect(toastAdd.mock.calls.length).toBeGreaterThan(1));
  }

  it("downloads, installs and restarts", async () => {
    host.answer("updater.download_and_install", () => ({ ok: null }));
    await press();
    await waitFor(() => expect(host.last("process.restart")).toBeDefined());
    expect(host.last("updater.download_and_install")!.args.rid).toBe(4);
    expect(titles()).toEqual(["Quillmark 0.3.0 is available", "Downloading the update…"]);
    // Told for as long as the download and install runs.
    await expect(toastDuring.mock.calls[0][0]).resolves.toBeUndefined();
  });

  it("ignores a second press while the update is installing", async () => {
    host.answer("updater.download_and_install", () => undefined); // still running
    await press();
    const { action } = toastAdd.mock.calls[0][0] as { action: { onClick: () => void } };
    action.onClick();
    await Promise.resolve();
    expect(host.posted.filter((p) => p.cmd === "updater.download_and_install")).toHaveLength(1);
  });

  const cannotStart = "The new process ended with exit status 4 before it had started: needs a newer desktop";
  const notPutBack = `Could not put the previous version back: Permission denied. ${cannotStart}`;
  it.each([
    ["the install fails", { error: "signature verification failed" }, { ok: null }, "The update didn't install", "signature verification failed", false],
    ["the new version cannot start", { ok: null }, { error: cannotStart }, "The update didn't install", cannotStart, true],
    // The new version stays installed: it did install, and the text says what went wrong.
    ["the previous version cannot be put back", { ok: null }, { error: notPutBack }, "The update is installed but doesn't start", notPutBack, true],
  ])("tells what became of the update when %s", async (_name, install, restart, title, description, restarted) => {
    host.answer("updater.download_and_install", () => install);
    host.answer("process.restart", () => restart);
    await press();
    await waitFor(() => expect(titles()).toContain(title));
    expect(toastAdd.mock.calls.at(-1)![0]).toMatchObject({ title, tone: "danger", description });
    expect(host.last("process.restart") !== undefined).toBe(restarted);
  });
});

describe("dailyUpdateCheck", () => {
  it.each<[string, string | null, number]>([
    ["no earlier check", null, 1],
    ["a check 23 hours ago", String(NOW - 23 * HOUR), 0],
    ["a check 25 hours ago", String(NOW - 25 * HOUR), 1],
    ["a stored value that is not a number", "soon", 0],
  ])("after %s checks %i times", async (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(KEY, stored);
    host.answer("updater.check", () => offer(null));
    await updates.dailyUpdateCheck();
    expect(checks()).toHaveLength(expected);
    // An offer found by the quiet check still shows.
    expect(titles()).toEqual(expected ? ["Quillmark 0.3.0 is available"] : []);
  });
});
