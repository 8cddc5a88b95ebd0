// A file removed from its task by the keyboard: focus goes on to Attach files, not to the page's body.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { taskRecord } from "../../../test/taskRecord.mjs";
import type { Task } from "../../types";

const plan = { detachFile: vi.fn() };
vi.mock("../../commands", async (original) => ({
  ...(await original<typeof import("../../commands")>()),
  planCommands: plan,
}));

const { guardFocus } = await import("../../design");
const { TaskFiles } = await import("./TaskFiles");

const file = (id: number, name: string) => ({ id, path: `/home/ana/${name}`, name, added_at: 1_772_600_000, exists: true });
const withFiles: Task = taskRecord(7, { title: "Send the quote", files: [file(1, "quote.pdf"), file(2, "plan.dwg")] });

/** The section as the sheet holds it: the task put back in place of the one shown. */
function Files() {
  const [task, setTask] = useState(withFiles);
  return <TaskFiles task={task} actions={{ put: setTask }} />;
}

let stop: () => void;
beforeEach(() => {
  stop = guardFocus();
});
afterEach(() => stop());

describe("a file's line removed while its button holds focus", () => {
  it.each([["quote.pdf"], ["plan.dwg"]])("Remove from task on %s: focus goes on to Attach files", async (name) => {
    plan.detachFile.mockImplementation(async (_id: number, fileId: number) => ({ ...withFiles, files: withFiles.files.filter((f) => f.id !== fileId) }));
    render(<Files />);
    const line = screen.getByText(name).closest("li") as HTMLElement;
    const remove = line.querySelector<HTMLButtonElement>("button[aria-label='Remove from task']");
    remove?.focus();
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(line).not.toBeInTheDocument());
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Attach files" })));
  });
});
