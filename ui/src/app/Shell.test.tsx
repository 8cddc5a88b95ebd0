import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../../test/fakeHost";

// The page's modules are loaded first with the file's own imports, so that the fresh modules each
// case mounts are evaluated from what is loaded already. Loaded by the first case instead, cold and
// beside the other files loading theirs, that load took most of the case's time.
await import("./App");
await import("../theme");

let host: FakeHost;
const count = (cmd: string) => host.posted.filter((p) => p.cmd === cmd).length;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(Date.UTC(2026, 2, 4, 10));
  localStorage.clear();
  vi.resetModules();
  host = installFakeHost();
  host.answer("plan_list_tasks", () => ({ ok: [] }));
  host.answer("event.listen", () => ({ ok: 1 }));
  host.answer("quillmark_status", () => ({ ok: { path: null, imported_at: null } }));
  host.answer("updates_enabled", () => ({ ok: true }));
  host.answer("updater.check", () => ({ ok: null }));
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
});

async function mount() {
  const { Page } = await import("./App");
  render(<Page />);
  await act(() => vi.advanceTimersByTimeAsync(0));
}

describe("the shell's first showing", () => {
  it("asks for the legacy status once and runs the daily check 5 seconds later, once", async () => {
    await mount();
    expect(screen.getByRole("heading", { level: 1, name: "Today" })).toBeInTheDocument();
    expect(count("quillmark_status")).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(4900));
    expect(count("updates_enabled")).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(count("updates_enabled")).toBe(1);
    // The updater's script loads on first use, so the check itself follows a moment later.
    await vi.waitFor(() => expect(localStorage.getItem("quillmark-last-update-check")).not.toBeNull(), {
      timeout: 10_000,
    });
    expect(count("updater.check")).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(count("updates_enabled")).toBe(1);
    expect(count("updater.check")).toBe(1);
  });

  it("skips the daily check when the last one is less than a day old", async () => {
    localStorage.setItem("quillmark-last-update-check", String(Date.UTC(2026, 2, 3, 12)));
    await mount();
    await act(() => vi.advanceTimersByTimeAsync(6000));
    expect(count("updates_enabled")).toBe(0);
    expect(count("updater.check")).toBe(0);
  });
});
