// The page's only road to the native side: the command table and the two calling
// functions that decide, per call, whether it goes to the desktop shell, to the
// in-page demo or nowhere (the general one lives in commandCall.ts).
import { invoke } from "./native/invoke";
import { callCommand, DESKTOP_ONLY, isDemo, isDesktop, listTasks, shaped, type Args } from "./commandCall";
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

export { callCommand, DESKTOP_ONLY, isDemo, isDesktop } from "./commandCall";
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

/** Closes the window; the commands already sent are finished before the process ends. */
export const closeWindow = (): Promise<unknown> =>
  isDesktop() ? closeMainWindow() : Promise.reject(new Error(DESKTOP_ONLY));

// The plan writes on their way, so that a window closing can wait for them to be stored or to fail.
const writing = new Set<Promise<unknown>>();

/**
 * Plan writes sent one after another, each once those before it have settled; once one failed
 * without reaching the plan (its file locked past the plan's wait), the rest fail at once with
 * that failure, unsent, also those still waiting behind writes on their way. The plan takes its
 * writes one at a time and each waits for the lock in turn: sent all at once, every one of them
 * would wait it out.
 */
interface InTurn {
  last: Promise<unknown>;
  unreached?: { error: unknown };
  /** Resolves once a write failed without reaching the plan. */
  held: Promise<void>;
  hold: () => void;
}

let inTurn: InTurn | undefined;

/** Settles with `call`, noting in `turn` a failure that did not reach the plan. */
const heard = (turn: InTurn, call: Promise<unknown>) =>
  call.then(undefined, (error: unknown) => {
    if (isRefusal(error) || turn.unreached) return;
    turn.unreached = { error };
    turn.hold();
  });

function sendInTurn<T>(turn: InTurn, send: () => Promise<T>): Promise<T> {
  const call = Promise.race([turn.last, turn.held]).then(() => {
    if (turn.unreached) throw turn.unreached.error;
    return send();
  });
  turn.last = heard(turn, call);
  return call;
}

/** The plan writes going in turn (see writeInTurn). */
export interface WritesInTurn {
  /** From now on they go out as they are asked for again. */
  end: () => void;
  /**
   * Resolves once one of them, or of the writes on their way when they began, failed without
   * reaching the plan: the plan is held, and what is still on its way will not get through soon.
   */
  held: Promise<void>;
}

/**
 * From now on the plan writes go in turn (see InTurn), after those on their way, until `end` is
 * called. The window's closing saves this way, so that it says what is not stored after one wait
 * for the lock, not one per write.
 */
export function writeInTurn(): WritesInTurn {
  let hold = () => {};
  const held = new Promise<void>((resolve) => (hold = resolve));
  const turn: InTurn = { last: Promise.resolve(), held, hold };
  turn.last = Promise.all([...writing].map((call) => heard(turn, call)));
  inTurn = turn;
  return {
    end: () => {
      if (inTurn === turn) inTurn = undefined;
    },
    held,
  };
}

function write<T>(send: () => Promise<T>): Promise<T> {
  const call = inTurn ? sendInTurn(inTurn, send) : send();
  writing.add(call);
  const done = () => void writing.delete(call);
  call.then(done, done);
  return call;
}

/** Resolves once no plan write is on its way, also the ones sent while it waits. */
export async function writesSettled(): Promise<void> {
  while (writing.size > 0) await Promise.allSettled([...writing]);
}

export const planCommands = {
  list: listTasks,
  create: (title: string, bucket?: Bucket, project?: string) =>
    write(() => callCommand<Task>("plan_create_task", { title, bucket, project })),
  update: (id: number, patch: TaskPatch) => write(() => callCommand<Task>("plan_update_task", { id, patch })),
  toggleTimer: (id: number) => write(() => callCommand<Task>("plan_toggle_timer", { id })),
  remove: (id: number) => write(() => callCommand<null>("plan_delete_task", { id })),
  attachFile: (id: number, path: string) => write(() => callCommand<Task>("plan_attach_file", { id, path })),
  detachFile: (id: number, fileId: number) => write(() => callCommand<Task>("plan_detach_file", { id, fileId })),
  comment: (id: number, body: string) => write(() => callCommand<Task>("plan_add_comment", { id, body })),
  notes: () => callCommand<QuickNote[]>("plan_list_notes"),
  addNote: (body: string) => write(() => callCommand<QuickNote[]>("plan_add_note", { body })),
  finishNote: (id: number) => write(() => callCommand<QuickNote[]>("plan_finish_note", { id })),
  noteToTask: (id: number) => write(() => callCommand<Task>("plan_note_to_task", { id })),
  activity: (limit?: number) => callCommand<ActivityEntry[]>("plan_activity", { limit: limit ?? 50 }),
  report: (from: number, to: number) => callCommand<Report>("plan_report", { from, to }),
  saveTextFile: (path: string, contents: string) => callCommand<null>("save_text_file", { path, contents }),
  assistant: (request: AssistantRequest) => callCommand<AssistantAnswer>("ai_plan_assistant", { request }),
  quillmarkStatus: () => callCommand<ImportStatus>("quillmark_status"),
  quillmarkImport: () => write(() => callCommand<ImportSummary>("quillmark_import")),
  routines: () => callCommand<Routine[]>("plan_list_routines"),
  saveRoutine: (routine: RoutineInput) => write(() => callCommand<Routine>("plan_save_routine", { routine })),
  deleteRoutine: (id: number) => write(() => callCommand<null>("plan_delete_routine", { id })),
  /** The preview has no native events, so outside the shell this subscribes to nothing. */
  onUpdated: (handler: (event: NativeEvent<null>) => void): Promise<() => unknown> =>
    isDesktop() ? listenEvent<null>("plan-updated", handler) : Promise.resolve(() => {}),
};

/** The text of a failure: an error's message, anything else as text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

// The failures that say nothing of what was asked: the plan's file was busy past the wait or could
// not be written (SQLite's own texts), the native side's connection was out of use, or the road to
// the plan failed. The same command may go through later.
const UNREACHED = [
  "database is locked",
  "database table is locked",
  "database schema is locked",
  "disk I/O error",
  "unable to open database file",
  "database or disk is full",
  "attempt to write a readonly database",
  "database disk image is malformed",
  "file is not a database",
  "out of memory",
  "locking protocol",
  "poisoned lock",
  "The Quillmark desktop shell is not available.",
  DESKTOP_ONLY,
];

/**
 * Whether a failed command was the plan's answer to what it asked, such as "Give the task a name.":
 * the same command would be refused again. The other failures are the plan not reached at all (its
 * file locked past the wait, the bridge failing), which a later try may get past.
 */
export function isRefusal(error: unknown): boolean {
  const text = errorMessage(error);
  return !UNREACHED.some((failure) => text.startsWith(failure));
}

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
