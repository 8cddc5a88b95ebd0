// Closing the window is one more way of leaving the fields: what they hold is saved first, and the
// window goes once it is stored. What cannot be stored is not dropped unseen: the window stays and
// says what it is, with a way to close anyway, which drops it. A restart leaves the window the same
// way: the old process ends with the window once the new one has started.
import { useCallback, useEffect, useRef, useState } from "react";
import { closeWindow, errorToast, onCloseRequested, onSessionEnding, sendUnstoredAgain, writeInTurn, writesSettled } from "../commands";
import {
  entriesOnTheirWay,
  flushEntries,
  flushValues,
  moveFocus,
  tellWorkInDialog,
  unsentEntries,
  useSubscription,
  type FlushRefusal,
  type ValueDrafts,
} from "../design";
import { flushRoutineEdits, unsavedRoutines } from "../features/routines/routineEdits";
import { restartThrough, type RestartNow } from "../restarting";
import { aboutTask, stillWanted, taskName, unsavedFields, unstoredChanges, useApp, type TaskActions } from "../state";
import type { Task } from "../types";

/** One thing that is not stored: where it was made, and the user's text or what it does. */
export interface UnsavedItem {
  where: string;
  /** What the user typed. */
  text?: string;
  /** What the change does, in the page's words (a status set, a timer paused). */
  change?: string;
  /** A message that went unanswered rather than text not stored. */
  unanswered?: boolean;
  /** The plan's refusal of the text, when it refused it. */
  refused?: string;
  /** Parts of a date or time typed that make no value yet: the field alone shows them. */
  partial?: boolean;
}

/** How the window is being left: closed, or restarted (a new process in its place). */
export type Leaving = "close" | "restart";

export type ClosingStep =
  /** Nothing under way: the window is the user's. */
  | { step: "open" }
  /** Saving before the window goes; `shown` once that has taken longer than a moment. */
  | { step: "saving"; shown: boolean; leaving: Leaving }
  /** Saved what could be; these could not be. */
  | { step: "unsaved"; items: UnsavedItem[]; leaving: Leaving }
  /** The window was asked to close. */
  | { step: "closing" }
  /** The restart is under way: an update's download and install, then the new process's start. */
  | { step: "restarting" };

/** A flush of what the fields and dialogs hold unsaved, under way. */
export interface Flushing {
  /**
   * Resolves once what is not stored is known: everything has settled, or a write failed without
   * reaching the plan (another program holds it), and what is still on its way then will not get
   * through soon: the plan takes its writes one at a time, each waiting for the lock in turn.
   */
  known: Promise<void>;
  /** Resolves once everything has settled. */
  settled: Promise<void>;
}

export interface ClosingParts {
  /**
   * Saves what every field and dialog holds unsaved. `again` when the user asked again while told
   * what is unsaved: they are in the dialog, not in a field.
   */
  flush: (again: boolean) => Flushing;
  /** What is not stored now, item by item, also what is still on its way. */
  unsaved: () => UnsavedItem[];
  /**
   * Resolves once one of the things still on their way has settled (a message answered), so that
   * what is not stored is told again; nothing when none is.
   */
  onTheirWay: () => Promise<void> | undefined;
  /** Closes the window; `dropQueued` when the user chose to lose what is not stored (see closeWindow). */
  closeWindow: (dropQueued: boolean) => Promise<unknown>;
  /** The user kept the window while it saved: what they do from now on goes as usual. */
  keptOpen: () => void;
  /** The window stays after all (its close failed): focus goes back where the user was. */
  stayed: () => void;
  /** Hears every change of step. */
  onStep: (step: ClosingStep) => void;
}

/**
 * Whether the window says it is restarting at `step`: from the moment the restart is asked until it
 * fails, but while it names what it could not store.
 */
export const saysRestarting = (step: ClosingStep) => step.step === "restarting" || (step.step === "saving" && step.leaving === "restart");

/** How long saving goes on unseen before the window says it is saving. */
export const SAVING_SHOWN_AFTER_MS = 500;

export interface WindowClosing {
  /**
   * The user asked to close the window. Asked again while told what is unsaved, it tries again:
   * what can now be stored is, and the window goes if nothing is left. A request while saving to
   * close, or closing, is ignored. One while a restart is asked for ends it: the window closes
   * instead, once saved (the shell stops a new process already starting).
   */
  request: () => Promise<void>;
  /**
   * The user asked to restart: what the page holds unsaved is saved, or named as for a close, and
   * `now` carries the restart out once the window may go. Resolves whether it restarted: false
   * when the user kept the window or closed it instead, or the window was already being left;
   * rejects with why the restart failed, the window then being the user's again.
   */
  restart: (now: RestartNow) => Promise<boolean>;
  /**
   * Leaves the window as asked (closed or restarted) dropping what is not stored: nothing of it is
   * stored once the window has gone, but for a write the plan is storing meanwhile.
   */
  anyway: () => void;
  /** Keeps the window: what is unsaved stays as it was, with its usual retries. */
  keepOpen: () => void;
  /** The desktop session is ending: what can be stored is, and the window goes without asking. */
  sessionEnding: () => Promise<void>;
}

/** A way out of the window once what it holds is stored, or given up. */
interface Way {
  leaving: Leaving;
  /** Leaves; `dropQueued` when the user chose to lose what is not stored. */
  go: (dropQueued: boolean) => void;
  /** Another way was taken instead, or none: a restart asked for hears that it did not happen. */
  dropped: () => void;
}

export function createWindowClosing(parts: ClosingParts): WindowClosing {
  let now: ClosingStep = { step: "open" };
  // Read through a call: the step changes while a request awaits its flush.
  const stepNow = () => now.step;
  // Which request the steps belong to: one dropped (Keep open) lets its flush settle unheard.
  let request = 0;
  // One flush at a time until what is not stored is known: a request made meanwhile (the window
  // kept, then asked to close again) waits for it. What is then still on its way goes on beside a
  // later flush, which sends none of it a second time.
  let flushing: Flushing | undefined;
  const flushOnce = (again: boolean): Flushing => {
    if (flushing) return flushing;
    const { known, settled } = parts.flush(again);
    const flush = { known: known.catch(() => undefined), settled: settled.catch(() => undefined) };
    flushing = flush;
    void flush.known.then(() => {
      if (flushing === flush) flushing = undefined;
    });
    return flush;
  };
  const go = (step: ClosingStep) => {
    now = step;
    parts.onStep(step);
  };

  const close = (dropQueued: boolean) => {
    if (now.step === "closing") return;
    go({ step: "closing" });
    parts.closeWindow(dropQueued).catch((error: unknown) => {
      go({ step: "open" });
      parts.stayed();
      errorToast("Couldn't close the window")(error);
    });
  };
  const closing: Way = { leaving: "close", go: close, dropped: () => {} };
  // The way the window is left once what it holds is stored: closed, unless a restart was asked.
  let way = closing;
  const take = (next: Way) => {
    if (way === next) return;
    const was = way;
    way = next;
    was.dropped();
  };
  // What a restart under way chose to drop: a close asked meanwhile takes the window as it would.
  let restartDrops = false;

  // What is not stored, told: the window goes when nothing is left.
  const told = () => {
    const items = parts.unsaved();
    if (items.length === 0) way.go(false);
    else go({ step: "unsaved", items, leaving: way.leaving });
  };

  // Saves what the page holds, then leaves the window the way taken, or says what is not stored.
  const save = async (again: boolean) => {
    const mine = ++request;
    // Asked again, the dialog stays up: it says it is saving, then what remains, if anything.
    go({ step: "saving", shown: again, leaving: way.leaving });
    const timer = setTimeout(() => {
      if (mine === request && stepNow() === "saving") go({ step: "saving", shown: true, leaving: way.leaving });
    }, SAVING_SHOWN_AFTER_MS);
    const flush = flushOnce(again);
    const allSettled = await Promise.race([flush.settled.then(() => true), flush.known.then(() => false)]);
    clearTimeout(timer);
    if (mine !== request || stepNow() !== "saving") return;
    told();
    const listed = () => mine === request && stepNow() === "unsaved";
    // Named with the rest while on their way: once they have settled, what got through leaves
    // the list, and a message answered does too; the window goes once nothing is left.
    if (!allSettled) {
      await flush.settled;
      if (listed()) told();
    }
    for (let waiting = parts.onTheirWay(); listed() && waiting; waiting = parts.onTheirWay()) {
      await waiting;
      if (listed()) told();
    }
  };

  return {
    async request() {
      if (now.step === "restarting") {
        // The user's close ends the restart: the window goes as the restart would have left it,
        // its saves done or given up already.
        take(closing);
        ++request;
        close(restartDrops);
        return;
      }
      if (now.step === "saving" && way !== closing) {
        // The saves under way go on, and the window closes once they are done.
        take(closing);
        go({ step: "saving", shown: true, leaving: "close" });
        return;
      }
      if (now.step !== "open" && now.step !== "unsaved") return;
      take(closing);
      await save(now.step === "unsaved");
    },
    restart(restartNow) {
      if (now.step !== "open") return Promise.resolve(false);
      return new Promise<boolean>((resolve, reject) => {
        const restarting: Way = {
          leaving: "restart",
          go: (dropQueued) => {
            if (now.step === "restarting") return;
            const mine = request;
            restartDrops = dropQueued;
            go({ step: "restarting" });
            restartNow(dropQueued, () => way === restarting).then(
              // The new process has started: this window goes, and says it is restarting until then.
              () => resolve(true),
              (error: unknown) => {
                if (way !== restarting) return;
                way = closing;
                if (mine === request && stepNow() === "restarting") {
                  go({ step: "open" });
                  parts.stayed();
                }
                reject(error);
              },
            );
          },
          dropped: () => resolve(false),
        };
        take(restarting);
        void save(false);
      });
    },
    anyway: () => way.go(true),
    keepOpen() {
      if (now.step !== "saving" && now.step !== "unsaved") return;
      go({ step: "open" });
      parts.keptOpen();
      take(closing);
    },
    async sessionEnding() {
      if (now.step === "closing") return;
      // A request under way is dropped: its dialog would wait for a user who is not there. So is
      // a restart: the shell stops one already starting.
      ++request;
      take(closing);
      const again = now.step === "unsaved";
      go({ step: "saving", shown: false, leaving: "close" });
      await flushOnce(again).known;
      close(false);
    },
  };
}

/**
 * Every mechanism's flush, and the plan writes on their way beside them; resolves with the task
 * fields' texts the plan refused meanwhile, which went with their closed fields.
 */
async function flushAll(drafts: ValueDrafts, actions: TaskActions): Promise<FlushRefusal[]> {
  // The other changes the plan has not taken go again first, as the user made them first.
  const again = sendUnstoredAgain((write) => stillWanted(write, actions.tasks ?? []), (answer) => showStored(actions, answer));
  const [refused] = await Promise.all([flushValues(drafts), flushEntries(), flushRoutineEdits(), again, writesSettled()]);
  // Anything sent as those settled (a routine saved again once its first save went through).
  await writesSettled();
  return refused;
}

/**
 * Shows what a change sent again by the close came to, as its first send would have: a toggled
 * timer must not show its old state to a user who keeps the window. A task answered goes into the
 * list, anything else has the list read again.
 */
function showStored(actions: TaskActions, answer: unknown) {
  const task = answer as Partial<Task> | null;
  const listed = typeof task?.id === "number" && "timer_started_at" in task && actions.tasks?.some((t) => t.id === task.id);
  if (listed) actions.put(task as Task);
  else void actions.refresh();
}

/** What is not stored, in the words the window shows: the fields' and dialogs' texts, and every other change. */
function unsavedItems(drafts: ValueDrafts, tasks: readonly Task[], refusedNow: readonly FlushRefusal[]): UnsavedItem[] {
  return [
    ...unsavedFields(drafts, tasks, refusedNow).map(({ task, field, text, refused, partial }) => ({
      where: `${field} · ${task}`,
      text,
      refused,
      partial,
    })),
    ...unsentEntries().map(({ what, owner, text, asks }) => ({
      where: owner ? aboutTask(what, taskName(tasks, owner.id, owner.name)) : what,
      text,
      unanswered: asks,
    })),
    ...unsavedRoutines().map((routine) => ({ where: routine.id == null ? "New routine" : "Routine", text: routine.title })),
    ...unstoredChanges(tasks),
  ];
}

/**
 * Takes the window's close requests and the page's restarts: the step to show, the user's two ways
 * on, and the control the user was at when the window was asked to close or restart.
 */
export function useWindowClosing(): { step: ClosingStep; userWasAt: Element | null } & Pick<WindowClosing, "anyway" | "keepOpen"> {
  const { fieldDrafts, actions } = useApp();
  // The actions as they stand when the close flushes or tells, with the tasks listed then.
  const actionsNow = useRef(actions);
  actionsNow.current = actions;
  const userWasAt = useRef<Element | null>(null);
  // What the last flush found refused: gone from the drafts with their closed fields, still told.
  const refusedNow = useRef<readonly FlushRefusal[]>([]);
  const [step, setStep] = useState<ClosingStep>({ step: "open" });
  // Ends the closing's writes in turn (see writeInTurn).
  const endInTurn = useRef<() => void>(undefined);
  const [closing] = useState(() =>
    createWindowClosing({
      flush: (again) => {
        const at = document.activeElement;
        const { end, held } = writeInTurn();
        endInTurn.current = end;
        // Asked again, the texts refused before are still not stored, and never will be. Added as
        // each flush settles, never replaced: an earlier flush may settle after a later one.
        if (!again) refusedNow.current = [];
        const settled = flushAll(fieldDrafts, actionsNow.current)
          .then((refused) => {
            refusedNow.current = [...refusedNow.current, ...refused];
          })
          .finally(end);
        const flushing = { known: Promise.race([settled, held]), settled };
        if (again) return flushing;
        // Leaving the window leaves the field the user is in. Its text is on its way already, so
        // leaving it sends nothing twice; a dialog opened later would move focus out of it once
        // the flush is over, and its text would go out again.
        userWasAt.current = at;
        if (at instanceof HTMLElement && at !== document.body) at.blur();
        return flushing;
      },
      unsaved: () => unsavedItems(fieldDrafts, actionsNow.current.tasks ?? [], refusedNow.current),
      onTheirWay: () => {
        const waiting = entriesOnTheirWay();
        return waiting.length === 0 ? undefined : Promise.race(waiting);
      },
      closeWindow,
      keptOpen: () => endInTurn.current?.(),
      stayed: () => {
        const at = userWasAt.current;
        if (at instanceof HTMLElement && at.isConnected) moveFocus(at);
      },
      onStep: (next) => {
        // The restart's dialog tells of the update's download itself, over the toasts.
        tellWorkInDialog(saysRestarting(next));
        setStep(next);
      },
    }),
  );

  useSubscription(useCallback(() => onCloseRequested(() => void closing.request()), [closing]));
  useSubscription(useCallback(() => onSessionEnding(() => void closing.sessionEnding()), [closing]));
  useEffect(() => restartThrough(closing.restart), [closing]);

  return { step, userWasAt: userWasAt.current, anyway: closing.anyway, keepOpen: closing.keepOpen };
}
