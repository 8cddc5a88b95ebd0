// The one road every plan write takes. It knows which writes are on their way, so that a window
// closing can wait for them; sends them in turn while the window closes, so that the close says
// what is not stored after one wait for the lock; and keeps every write the plan has not taken,
// so that the close names each change the user made and the plan did not store, whatever the
// command, and sends it again.
import { callCommand, DESKTOP_ONLY, errorMessage, type Args } from "./commandCall";
import { draftBehind } from "./draftWrites";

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
// A call the native side dropped unrun (the window closed dropping what was queued).
const DROPPED = /^Command \S+ ended without an answer$/;

/**
 * Whether a failed command was the plan's answer to what it asked, such as "Give the task a name.":
 * the same command would be refused again. The other failures are the plan not reached at all (its
 * file locked past the wait, the bridge failing), which a later try may get past.
 */
export function isRefusal(error: unknown): boolean {
  const text = errorMessage(error);
  return !UNREACHED.some((failure) => text.startsWith(failure)) && !DROPPED.test(text);
}

/** What the page showed of what a write changes when it was asked for. */
export interface WriteShown {
  /** Whose it is, in the words the page showed: a task's title, a quick note's text, a routine's title. */
  owner?: string;
  /** A timer toggled: whether it ran. */
  running?: boolean;
}

/** A plan write as the page asked for it. */
export interface PlanWrite {
  cmd: string;
  args: Args;
  shown: WriteShown;
}

/** A write the plan has not taken: on its way, or failed without reaching the plan. */
export interface UnstoredWrite extends PlanWrite {
  failed: boolean;
}

interface Unstored {
  write: PlanWrite;
  /** What it changes (see subjectOf); a later write of it takes its place. */
  subject?: string;
  failed: boolean;
}

/**
 * What a write changes, named so that a later write of the same thing, or of what holds it (a task
 * deleted), is known to stand for it: a task's field or timer, a file of a task, a note, a routine.
 * Nothing for a write that adds something of its own.
 */
function subjectOf({ cmd, args }: Pick<PlanWrite, "cmd" | "args">): string | undefined {
  const task = `task:${String(args.id)}`;
  switch (cmd) {
    case "plan_update_task":
      return `${task}:${Object.keys(args.patch as object).sort().join(",")}`;
    case "plan_toggle_timer":
      return `${task}:timer`;
    case "plan_delete_task":
      return task;
    case "plan_attach_file":
      return `${task}:file:${String(args.path)}`;
    case "plan_detach_file":
      return `${task}:file#${String(args.fileId)}`;
    case "plan_finish_note":
    case "plan_note_to_task":
      return `note:${String(args.id)}`;
    case "plan_save_routine": {
      const id = (args.routine as { id?: number | null }).id;
      return id == null ? undefined : `routine:${id}`;
    }
    case "plan_delete_routine":
      return `routine:${String(args.id)}`;
    case "quillmark_import":
      return "import";
    default:
      return undefined;
  }
}

let unstored: Unstored[] = [];

const forget = (entry: Unstored) => {
  unstored = unstored.filter((e) => e !== entry);
};

/** A later write of `subject` stands for the earlier ones of it, and for those of what it holds. */
const supersede = (subject: string) => {
  unstored = unstored.filter((e) => e.subject !== subject && !e.subject?.startsWith(`${subject}:`));
};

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

/**
 * Sends a plan write. Until the plan has taken it, it is kept as unstored (unless a draft stands
 * behind it, see draftWrites.ts: it then only stands for the earlier writes of what it changes):
 * while on its way, and after a failure that did not reach the plan. A write the plan refused is
 * not kept: the plan answered, the page shows what it holds, and the same write would be refused
 * again.
 */
export function write<T>(cmd: string, args: Args, shown: WriteShown = {}): Promise<T> {
  const subject = subjectOf({ cmd, args });
  if (subject !== undefined) supersede(subject);
  const entry: Unstored | undefined = draftBehind() ? undefined : { write: { cmd, args, shown }, subject, failed: false };
  if (entry) unstored.push(entry);
  const send = () => callCommand<T>(cmd, args);
  const call = inTurn ? sendInTurn(inTurn, send) : send();
  writing.add(call);
  const done = () => void writing.delete(call);
  call.then(done, done);
  // Heard before the caller hears the answer, so that whoever then asks finds it settled here.
  if (entry)
    call.then(
      () => forget(entry),
      (error: unknown) => {
        if (isRefusal(error)) forget(entry);
        else entry.failed = true;
      },
    );
  return call;
}

/** Resolves once no plan write is on its way, also the ones sent while it waits. */
export async function writesSettled(): Promise<void> {
  while (writing.size > 0) await Promise.allSettled([...writing]);
}

/** Every write the plan has not taken, oldest first. */
export const unstoredWrites = (): UnstoredWrite[] => unstored.map(({ write, failed }) => ({ ...write, failed }));

/**
 * Sends again, quietly and in the order they were asked for, the writes that failed without
 * reaching the plan and that `keep` still wants (one it does not want is let go); `stored` hears
 * the answer of each that gets through. Resolves once they have settled.
 */
export async function sendUnstoredAgain(keep: (write: PlanWrite) => boolean, stored: (answer: unknown) => void): Promise<void> {
  const sent: Promise<void>[] = [];
  for (const entry of unstored.filter((e) => e.failed)) {
    forget(entry);
    if (!keep(entry.write)) continue;
    const { cmd, args, shown } = entry.write;
    sent.push(write(cmd, args, shown).then(stored, () => undefined));
  }
  await Promise.all(sent);
}
