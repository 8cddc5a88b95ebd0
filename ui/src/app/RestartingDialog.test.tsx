// The page while the application restarts: it says so, takes no typing, and after a failed restart
// is as it was, with focus where the user was. The whole page runs over a stand-in for the shell.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { answerPageStart, installFakeHost, removeFakeHost, type FakeHost } from "../../test/fakeHost";
import { taskRecord } from "../../test/taskRecord.mjs";

// The page's modules are loaded first with the file's own imports (see Shell.test.tsx): each case's
// fresh ones are then evaluated from what is loaded already, not cold beside the other files.
await import("./App");

let host: FakeHost;

// jsdom lays nothing out, so the page would take no control for shown and give focus back to none:
// here a control is shown unless it is hidden, and is in view, as in the window.
const layout = {
  checkVisibility(this: Element) {
    return this.closest("[hidden]") === null;
  },
  scrollIntoView() {},
};

beforeEach(() => {
  vi.resetModules();
  Object.assign(Element.prototype, layout);
  host = installFakeHost();
  answerPageStart(host, () => [taskRecord(1, { title: "Call the bank" })]);
  host.answer("plan_update_task", (args) => ({ ok: { ...taskRecord(1, { title: "Call the bank" }), ...(args.patch as object) } }));
});

afterEach(() => {
  removeFakeHost();
  for (const name of Object.keys(layout)) delete (Element.prototype as unknown as Record<string, unknown>)[name];
});

async function mount() {
  const { Page } = await import("./App");
  render(<Page />);
  await screen.findByRole("heading", { level: 1, name: "Today" });
  // The same module the page's callers use: loaded after the page, as they load it.
  return import("../restarting");
}

const restarting = () => screen.queryByRole("dialog", { name: "Restarting Quillmark…" });

// Rendering the whole page with its widget library is slow on a busy machine.
describe("restarting", { timeout: 30_000 }, () => {
  it.each([
    { where: "a field of the page", field: "New task", open: async () => {} },
    {
      where: "a field of the task sheet",
      field: "Notes",
      open: async () => {
        await userEvent.click(screen.getByRole("button", { name: "Call the bank" }));
        await screen.findByRole("textbox", { name: "Notes" });
      },
    },
  ])("from $where: says so, takes no typing, and gives the page back as it was when it fails", async ({ field, open }) => {
    const { restartApp } = await mount();
    await open();
    const input = screen.getByRole("textbox", { name: field });
    await userEvent.type(input, "Half a thought");

    let failure: unknown;
    const restart = act(async () => {
      await restartApp().catch((error: unknown) => (failure = error));
    });
    const dialog = await screen.findByRole("dialog", { name: "Restarting Quillmark…" });
    expect(dialog).toHaveTextContent("This window closes once the new one is open.");
    // Nothing to press: the restart is not the dialog's to call off.
    expect(within(dialog).queryAllByRole("button")).toEqual([]);
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    expect(input.closest("[inert]")).not.toBeNull();
    await userEvent.keyboard(" and more{Enter}{Escape}");
    expect(restarting()).not.toBeNull();
    expect(input).toHaveValue("Half a thought");
    expect(host.posted.filter((p) => p.cmd === "process.restart")).toHaveLength(1);

    host.fail(host.last("process.restart")!.id, "The new process ended with exit status 3 before it had started");
    await restart;
    expect(failure).toBe("The new process ended with exit status 3 before it had started");
    await waitFor(() => expect(restarting()).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(input));
    expect(input.closest("[inert]")).toBeNull();
    await userEvent.keyboard(" and more");
    expect(input).toHaveValue("Half a thought and more");
  });

  it("a second call while one is under way is the shell's to refuse, and the page still says it is restarting", async () => {
    const { restartApp } = await mount();
    const first = act(async () => {
      await restartApp().catch(() => undefined);
    });
    await screen.findByRole("dialog", { name: "Restarting Quillmark…" });
    const second = restartApp();
    await waitFor(() => expect(host.posted.filter((p) => p.cmd === "process.restart")).toHaveLength(2));
    host.fail(host.last("process.restart")!.id, "A restart is already under way");
    await expect(second).rejects.toBe("A restart is already under way");
    expect(restarting()).not.toBeNull();
    host.fail(host.posted.find((p) => p.cmd === "process.restart")!.id, "The new process did not start within 120 seconds");
    await first;
    await waitFor(() => expect(restarting()).toBeNull());
  });
});
