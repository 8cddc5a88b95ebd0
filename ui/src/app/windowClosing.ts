// Closing the window is one more way of leaving the fields: what they hold is saved first, and the
// window goes once it is stored. What cannot be stored is not dropped unseen: the window stays and
// says what it is, with a way to close anyway.
import { useCallback, useRef, useState } from "react";
import { closeWindow, errorToast, onCloseRequested, onSessionEnding, writeInTurn, writesSettled } from "../commands";
import { flushEntries, flushValues, unsentEntries, useSubscription, type FlushRefusal, type ValueDrafts } from "../design";
import { flushRoutineEdits, unsavedRoutines } from "../features/routines/routineEdits";
import { unsavedFields, useApp } from "../state";
import type { Task } from "../types";

/** One thing that is not stored: where it was typed, and the user's text. */
export interface UnsavedItem {
  where: string;
  text: string;
  /** A message that went unanswered rather than text not stored. */
  unanswered?: boolean;
  /** The plan's refusal of the text, when it refused it. */
  refused?: string;
  /** Parts of a date or time typed that make no value yet: the field alone shows them. */
  partial?: boolean;
}

export type ClosingStep =
  /** Nothing under way: the window is the user's. */
  | { step: "open" }
  /** Saving before the window goes; `shown` once that has taken longer than a moment. */
  | { step: "saving"; shown: boolean }
  /** Saved what could be; these could not be. */
  | { step: "unsaved"; items: UnsavedItem[] }
  /** The window was asked to close. */
  | { step: "closing" };

export interface ClosingParts {
  /**
   * Saves what every field and dialog holds unsaved; resolves once all of it has settled. `again`
   * when the user asked again while told what is unsaved: they are in the dialog, not in a field.
   */
  flush: (again: boolean) => Promise<void>;
  /** What is not stored now, item by item. */
  unsaved: () => UnsavedItem[];
  closeWindow: () => Promise<unknown>;
  /** The user kept the window while it saved: what they do from now on goes as usual. */
  keptOpen: () => void;
  /** The window stays after all (its close failed): focus goes back where the user was. */
  stayed: () => void;
  /** Hears every change of step. */
  onStep: (step: ClosingStep) => void;
}

/** How long saving goes on unseen before the window says it is saving. */
export const SAVING_SHOWN_AFTER_MS = 500;

export interface WindowClosing {
  /**
   * The user asked to close the window. Asked again while told what is unsaved, it tries again:
   * what can now be stored is, and the window goes if nothing is left. A request while saving or
   * closing is ignored.
   */
  request: () => Promise<void>;
  closeAnyway: () => void;
  /** Keeps the window: what is unsaved stays as it was, with its usual retries. */
  keepOpen: () => void;
  /** The desktop session is ending: what can be stored is, and the window goes without asking. */
  sessionEnding: () => Promise<void>;
}

export function createWindowClosing(parts: ClosingParts): WindowClosing {
  let now: ClosingStep = { step: "open" };
  // Read through a call: the step changes while a request awaits its flush.
  const stepNow = () => now.step;
  // Which request the steps belong to: one dropped (Keep open) lets its flush settle unheard.
  let request = 0;
  // One flush at a time: a request made while an earlier one's flush still settles waits for it.
  let flushing: Promise<void> | undefined;
  const flushOnce = (again: boolean) =>
    (flushing ??= parts
      .flush(again)
      .catch(() => undefined)
      .finally(() => (flushing = undefined)));
  const go = (step: ClosingStep) => {
    now = step;
    parts.onStep(step);
  };

  const close = () => {
    if (now.step === "closing") return;
    go({ step: "closing" });
    parts.closeWindow().catch((error: unknown) => {
      go({ step: "open" });
      parts.stayed();
      errorToast("Couldn't close the window")(error);
    });
  };

  return {
    async request() {
      if (now.step !== "open" && now.step !== "unsaved") return;
      const again = now.step === "unsaved";
      const mine = ++request;
      // Asked again, the dialog stays up: it says it is saving, then what remains, if anything.
      go({ step: "saving", shown: again });
      const timer = setTimeout(() => {
        if (mine === request && stepNow() === "saving") go({ step: "saving", shown: true });
      }, SAVING_SHOWN_AFTER_MS);
      await flushOnce(again);
      clearTimeout(timer);
      if (mine !== request || stepNow() !== "saving") return;
      const items = parts.unsaved();
      if (items.length === 0) close();
      else go({ step: "unsaved", items });
    },
    closeAnyway: close,
    keepOpen() {
      if (now.step !== "saving" && now.step !== "unsaved") return;
      go({ step: "open" });
      parts.keptOpen();
    },
    async sessionEnding() {
      if (now.step === "closing") return;
      // A request under way is dropped: its dialog would wait for a user who is not there.
      ++request;
      const again = now.step === "unsaved";
      go({ step: "saving", shown: false });
      await flushOnce(again);
      close();
    },
  };
}

/**
 * Every mechanism's flush, and the plan writes on their way beside them; resolves with the task
 * fields' texts the plan refused meanwhile, which went with their closed fields.
 */
async function flushAll(drafts: ValueDrafts): Promise<FlushRefusal[]> {
  const [refused] = await Promise.all([flushValues(drafts), flushEntries(), flushRoutineEdits(), writesSettled()]);
  // Anything sent as those settled (a routine saved again once its first save went through).
  await writesSettled();
  return refused;
}

/** What the fields and dialogs hold unsaved, in the words the window shows. */
function unsavedItems(drafts: ValueDrafts, tasks: readonly Task[], refusedNow: readonly FlushRefusal[]): UnsavedItem[] {
  return [
    ...unsavedFields(drafts, tasks, refusedNow).map(({ task, field, text, refused, partial }) => ({
      where: `${field} · ${task}`,
      text,
      refused,
      partial,
    })),
    ...unsentEntries().map(({ what, text, asks }) => ({ where: what, text, unanswered: asks })),
    ...unsavedRoutines().map((routine) => ({ where: routine.id == null ? "New routine" : "Routine", text: routine.title })),
  ];
}

/**
 * Takes the window's close requests for the page: the step to show, the user's two ways on, and
 * the control the user was at when the window was asked to close.
 */
export function useWindowClosing(): { step: ClosingStep; userWasAt: Element | null } & Pick<WindowClosing, "closeAnyway" | "keepOpen"> {
  const { fieldDrafts, actions } = useApp();
  const tasks = useRef(actions.tasks ?? []);
  tasks.current = actions.tasks ?? [];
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
        const end = writeInTurn();
        endInTurn.current = end;
        const flushed = flushAll(fieldDrafts)
          .then((refused) => {
            // Asked again, the texts refused before are still not stored, and never will be.
            refusedNow.current = again ? [...refusedNow.current, ...refused] : refused;
          })
          .finally(end);
        if (again) return flushed;
        // Closing the window leaves the field the user is in. Its text is on its way already, so
        // leaving it sends nothing twice; a dialog opened later would move focus out of it once
        // the flush is over, and its text would go out again.
        userWasAt.current = at;
        if (at instanceof HTMLElement && at !== document.body) at.blur();
        return flushed;
      },
      unsaved: () => unsavedItems(fieldDrafts, tasks.current, refusedNow.current),
      closeWindow,
      keptOpen: () => endInTurn.current?.(),
      stayed: () => {
        const at = userWasAt.current;
        if (at instanceof HTMLElement && at.isConnected) at.focus();
      },
      onStep: setStep,
    }),
  );

  useSubscription(useCallback(() => onCloseRequested(() => void closing.request()), [closing]));
  useSubscription(useCallback(() => onSessionEnding(() => void closing.sessionEnding()), [closing]));

  return { step, userWasAt: userWasAt.current, closeAnyway: closing.closeAnyway, keepOpen: closing.keepOpen };
}
