// The command client's calling function, which decides per call whether a command goes to the
// desktop shell, to the in-page demo or nowhere, and the plan's listing. It imports only the bridge
// and the demo, so the page's script can run it before the heavier modules have set themselves up.
import { invoke, isDesktopShell } from "./native/invoke";
import { mockCommand } from "./demo";
import type { Task } from "./types";

export const DESKTOP_ONLY = "This works in the Quillmark desktop app.";

export type Args = Record<string, unknown>;

export function isDesktop(): boolean {
  return isDesktopShell;
}

export function isDemo(): boolean {
  return new URLSearchParams(window.location.search).has("demo");
}

// An argument the caller left without a value is left out, so the native side applies its default.
export function shaped(args: Args | undefined): Args {
  const out: Args = {};
  for (const [key, value] of Object.entries(args ?? {})) {
    if (value !== undefined && value !== null) out[key] = value;
  }
  return out;
}

export function callCommand<T>(command: string, args?: Args): Promise<T> {
  if (isDesktop()) return invoke<T>(command, shaped(args));
  if (isDemo()) return mockCommand(command, shaped(args)) as Promise<T>;
  return Promise.reject(new Error(DESKTOP_ONLY));
}

export const listTasks = () => callCommand<Task[]>("plan_list_tasks");

/** The text of a failure: an error's message, anything else as text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}
