// The page's only road to the native side: the command table and the two calling
// functions that decide, per call, whether it goes to the desktop shell, to the
// in-page demo or nowhere (the general one lives in commandCall.ts).
import { invoke } from "./native/invoke";
import { callCommand, DESKTOP_ONLY, errorMessage, isDemo, isDesktop, listTasks, shaped, type Args } from "./commandCall";
import { write, type WriteShown } from "./planWrites";
import { getVersion } from "./native/app";
import { listen, type NativeEvent } from "./native/event";
import { loadDialog } from "./native/lazy";
import { closeMainWindow } from "./native/window";
import type { DialogFilter } from "./native/dialog";
import { toast, type ToastOptions } from "./design/toast";
import type {
  ActivityEntry,
  AssistantAnswer,
  AssistantRequest,
  Bucket,
  ImportStatus,
  ImportSummary,
  QuickNote,
  Report,
  Routine,
  RoutineInput,
  Task,
  TaskPatch,
} from "./types";

export { callCommand, DESKTOP_ONLY, errorMessage, isDemo, isDesktop } from "./commandCall";
export { fromDraft } from "./draftWrites";
export {
  isRefusal,
  sendUnstoredAgain,
  unstoredWrites,
  writeInTurn,
  writesSettled,
  type PlanWrite,
  type UnstoredWrite,
  type WriteShown,
} from "./planWrites";
// The updater's scripts, fetched on first use: the page reaches them through here like every native call.
export { loadProcess, loadUpdater } from "./native/lazy";
export type { Update } from "./native/updater";

export const ATTACH_DESKTOP_ONLY = "Attaching files works in the Quillmark desktop app.";
export const MCP_FALLBACK = "/Applications/Quillmark.app/Contents/MacOS/quillmark";
export const DEMO_ATTACHMENT = "/Users/demo/Documents/Clients/Hillside/site-plan.pdf";

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** For the commands that only make sense in the desktop shell. */
export async function callDesktopCommand<T>(command: string, args?: Args, fallback?: T): Promise<T> {
  if (isDesktop()) return invoke<T>(command, shaped(args));
  if (isDemo()) {
    await delay(60);
    return (command === "mcp_command" ? MCP_FALLBACK : null) as T;
  }
  if (fallback !== undefined) return fallback;
  throw new Error(DESKTOP_ONLY);
}

export const openFile = (path: string) => callDesktopCommand<null>("open_file", { path });
export const revealFile = (path: string) => callDesktopCommand<null>("reveal_file", { path });
export const mcpCommand = () => callDesktopCommand<string>("mcp_command", {}, MCP_FALLBACK);

/** The application's version text from the desktop shell; empty outside it. */
export const appVersion = (): Promise<string> => (isDesktop() ? getVersion() : Promise.resolve(""));

/** Files the user picked to attach; empty when the dialog was cancelled. */
export async function pickFilesToAttach(): Promise<string[]> {
  if (!isDesktop()) {
    if (isDemo()) return [DEMO_ATTACHMENT];
    throw new Error(ATTACH_DESKTOP_ONLY);
  }
  const { open } = await loadDialog();
  const picked = await open({ multiple: true, directory: false, title: "Attach files" });
  if (picked == null) return [];
  return Array.isArray(picked) ? picked : [picked];
}

/** Where the user chose to save a file; null when the dialog was cancelled. Desktop shell only. */
export async function pickSavePath(defaultPath: string, filters: DialogFilter[]): Promise<string | null> {
  const { save } = await loadDialog();
  return save({ defaultPath, filters });
}

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export const listenEvent = listen;

/**
 * Hears the user close the window. While the page listens, the shell keeps the window open and
 * leaves the closing to the page (closeWindow); the preview has no window, so there it hears nothing.
 */
export const onCloseRequested = (handler: () => void): Promise<() => unknown> =>
  isDesktop() ? listenEvent<null>("close-requested", () => handler()) : Promise.resolve(() => {});

/**
 * Hears the desktop session end (logout, shutdown, the program told to stop): nobody is there to
 * ask, and the program ends within moments whatever the page does; the preview hears nothing.
 */
export const onSessionEnding = (handler: () => void): Promise<() => unknown> =>
  isDesktop() ? listenEvent<null>("session-ending", () => handler()) : Promise.resolve(() => {});

/**
 * Closes the window; the commands already sent are finished before the process ends, unless
 * `dropQueued`: then those not begun are dropped, and the one under way stops waiting for the plan.
 */
export const closeWindow = (dropQueued = false): Promise<unknown> =>
  isDesktop() ? closeMainWindow(dropQueued) : Promise.reject(new Error(DESKTOP_ONLY));

export const planCommands = {
  list: listTasks,
  create: (title: string, bucket?: Bucket, project?: string) => write<Task>("plan_create_task", { title, bucket, project }),
  update: (id: number, patch: TaskPatch, shown?: WriteShown) => write<Task>("plan_update_task", { id, patch }, shown),
  toggleTimer: (id: number, shown?: WriteShown) => write<Task>("plan_toggle_timer", { id }, shown),
  remove: (id: number, shown?: WriteShown) => write<null>("plan_delete_task", { id }, shown),
  attachFile: (id: number, path: string, shown?: WriteShown) => write<Task>("plan_attach_file", { id, path }, shown),
  detachFile: (id: number, fileId: number, shown?: WriteShown) => write<Task>("plan_detach_file", { id, fileId }, shown),
  comment: (id: number, body: string, shown?: WriteShown) => write<Task>("plan_add_comment", { id, body }, shown),
  notes: () => callCommand<QuickNote[]>("plan_list_notes"),
  addNote: (body: string) => write<QuickNote[]>("plan_add_note", { body }),
  finishNote: (id: number, shown?: WriteShown) => write<QuickNote[]>("plan_finish_note", { id }, shown),
  noteToTask: (id: number, shown?: WriteShown) => write<Task>("plan_note_to_task", { id }, shown),
  activity: (limit?: number) => callCommand<ActivityEntry[]>("plan_activity", { limit: limit ?? 50 }),
  report: (from: number, to: number) => callCommand<Report>("plan_report", { from, to }),
  saveTextFile: (path: string, contents: string) => callCommand<null>("save_text_file", { path, contents }),
  assistant: (request: AssistantRequest) => callCommand<AssistantAnswer>("ai_plan_assistant", { request }),
  quillmarkStatus: () => callCommand<ImportStatus>("quillmark_status"),
  quillmarkImport: () => write<ImportSummary>("quillmark_import", {}),
  routines: () => callCommand<Routine[]>("plan_list_routines"),
  saveRoutine: (routine: RoutineInput) => write<Routine>("plan_save_routine", { routine }),
  deleteRoutine: (id: number, shown?: WriteShown) => write<null>("plan_delete_routine", { id }, shown),
  /** The preview has no native events, so outside the shell this subscribes to nothing. */
  onUpdated: (handler: (event: NativeEvent<null>) => void): Promise<() => unknown> =>
    isDesktop() ? listenEvent<null>("plan-updated", handler) : Promise.resolve(() => {}),
};

/** A handler of one failure that shows it as a danger toast under the given title. */
export function errorToast(title: string): (error: unknown) => void {
  return (error) => {
    toast.add({ title, description: errorMessage(error), tone: "danger" });
  };
}

/**
 * Runs a command, with what follows its answer, and shows a failure as a danger toast under the
 * title. Resolves with what run resolved with, or with undefined when it failed; never rejects.
 */
export async function withFailureToast<T>(title: string, run: () => Promise<T>): Promise<T | undefined> {
  try {
    return await run();
  } catch (error) {
    errorToast(title)(error);
    return undefined;
  }
}

/**
 * Runs a command that stores an entry, with what follows its answer, and resolves whether it went
 * through; a failure shows as withFailureToast shows it, unless `quiet` (a send the user did not
 * ask for just now, whose failure is told another way). Never rejects.
 */
export const storedOrToast = (title: string, run: () => Promise<unknown>, quiet = false): Promise<boolean> =>
  quiet
    ? run().then(() => true, () => false)
    : withFailureToast(title, async () => {
        await run();
        return true;
      }).then((stored) => stored === true);

/**
 * Puts text on the system clipboard and says how that went: the given success toast, or, when the
 * clipboard refuses, a danger toast with the given title and no description.
 */
export async function copyText(text: string, copied: ToastOptions, refused: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    toast.add({ title: refused, tone: "danger" });
    return;
  }
  toast.add({ tone: "success", ...copied });
}
