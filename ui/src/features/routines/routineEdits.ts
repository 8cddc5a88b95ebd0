// The routines being edited in the dialog, kept apart from the dialog itself: a save that fails
// brings the dialog back with its working copy however it was closed meanwhile, a save that
// succeeds after it was closed just stores, and a window closing can wait for a save on its way.
import { useSyncExternalStore } from "react";
import { fromDraft } from "../../commands";
import type { Routine, RoutineInput } from "../../types";
import { isValidRoutine, sameRoutine } from "./routineModel";

/**
 * Saves a routine; resolves with the saved one, or undefined when that failed (told by its toast,
 * unless `quiet`: a send the user did not ask for just now).
 */
export type SaveRoutine = (routine: RoutineInput, quiet: boolean) => Promise<Routine | undefined>;

export interface RoutineEdit {
  /** Tells this edit apart from the others for as long as it lives. */
  readonly serial: number;
  /** The working copy, as the dialog opened on it with the user's changes. */
  readonly copy: RoutineInput;
  /** The id a save gave a new routine: later saves change that routine instead of adding another. */
  readonly savedId: number | null;
  /** Whether the dialog shows it: closed while its save waits, it is kept unshown until that settles. */
  readonly shown: boolean;
  /** The save on its way, until its answer has settled here. */
  readonly saving?: Promise<void>;
  /** The last save failed: the copy is not stored. */
  readonly failed: boolean;
  /** How the copy was last saved, for a save made once the dialog went away. */
  readonly save?: SaveRoutine;
}

let edits: readonly RoutineEdit[] = [];
let nextSerial = 1;
const listeners = new Set<() => void>();

const find = (serial: number) => edits.find((edit) => edit.serial === serial);

function setEdits(next: readonly RoutineEdit[]) {
  edits = next;
  for (const listener of [...listeners]) listener();
}

function changeEdit(serial: number, fields: Partial<RoutineEdit>) {
  if (find(serial)) setEdits(edits.map((edit) => (edit.serial === serial ? { ...edit, ...fields } : edit)));
}

const dropEdit = (serial: number) => setEdits(edits.filter((edit) => edit.serial !== serial));

/** Opens the dialog on a copy of `routine`. */
export function openEdit(routine: RoutineInput): void {
  setEdits([...edits, { serial: nextSerial++, copy: routine, savedId: routine.id ?? null, shown: true, failed: false }]);
}

/**
 * The user changed the working copy (the fields, or a change of the copy as it stands now); it is
 * in before the call returns, so an Enter handled next saves it.
 */
export function changeCopy(serial: number, fields: Partial<RoutineInput> | ((copy: RoutineInput) => Partial<RoutineInput>)): void {
  const edit = find(serial);
  if (edit) changeEdit(serial, { copy: { ...edit.copy, ...(typeof fields === "function" ? fields(edit.copy) : fields) } });
}

/** The dialog was closed (Cancel, Escape, the scrim): the copy goes, unless a save of it still waits. */
export function closeEdit(serial: number): void {
  if (find(serial)?.saving) changeEdit(serial, { shown: false });
  else dropEdit(serial);
}

/**
 * Saves the working copy, one save at a time. While it waits the user may go on changing the copy:
 * once stored, what changed meanwhile is saved too, until the two match and the dialog closes. A
 * failure shows the dialog again with the copy, also one closed meanwhile; a dialog closed
 * meanwhile whose save went through just goes.
 */
export async function saveEdit(serial: number, save: SaveRoutine, quiet = false): Promise<void> {
  const edit = find(serial);
  if (!edit || edit.saving || !isValidRoutine(edit.copy)) return;
  let settled = () => {};
  changeEdit(serial, { saving: new Promise<void>((resolve) => (settled = resolve)), save, failed: false });
  try {
    for (;;) {
      const now = find(serial)!;
      const sent = { ...now.copy, id: now.savedId };
      const saved = await fromDraft(() => save(sent, quiet));
      const after = find(serial)!;
      if (!saved) {
        changeEdit(serial, { failed: true, shown: true });
        return;
      }
      if (!after.shown || sameRoutine(after.copy, sent)) {
        dropEdit(serial);
        return;
      }
      changeEdit(serial, { savedId: saved.id, failed: false });
      if (!isValidRoutine(after.copy)) return;
    }
  } finally {
    changeEdit(serial, { saving: undefined });
    settled();
  }
}

/** The edit the dialog shows: the oldest one shown (one that failed while another is open waits its turn). */
export function useShownEdit(): RoutineEdit | undefined {
  return useSyncExternalStore(
    (changed) => {
      listeners.add(changed);
      return () => listeners.delete(changed);
    },
    () => edits.find((edit) => edit.shown),
  );
}

/**
 * Sends once more now, quietly, each copy whose save failed, and waits for the saves on their way;
 * a dialog never saved is left as it is, as Cancel would leave it. Resolves once every save has
 * settled.
 */
export async function flushRoutineEdits(): Promise<void> {
  const waiting = edits.map((edit) => edit.saving);
  const again = edits.filter((edit) => edit.failed && !edit.saving && edit.save).map((edit) => saveEdit(edit.serial, edit.save!, true));
  await Promise.all([...waiting, ...again]);
}

/** The working copies whose save failed, or is still on its way. */
export const unsavedRoutines = (): RoutineInput[] => edits.filter((edit) => edit.failed || edit.saving).map((edit) => edit.copy);
