// The text a field that edits a stored value holds while the user's typing is not stored yet: the
// typing is never replaced by an answer or by a change made elsewhere, each text goes out once, and
// a text whose save failed stays until a later save takes it. The draft lives in a store, so that a
// save settling after its field went away still finds it, and a field shown again shows it.
import type { DraftStore } from "./drafts";

/**
 * Saves a text; resolves with the value stored after it, or undefined when the save failed. A quiet
 * save is one the user did not ask for just now (a retry after the plan changed): its failure is
 * shown by the field's mark alone.
 */
export type SaveValue = (text: string, quiet: boolean) => Promise<string | undefined>;

/** A save on its way, told apart from a later one of the same text. */
interface Sending {
  text: string;
  /** Resolves once its answer has settled into the draft. */
  settled?: Promise<void>;
}

export interface ValueDraft {
  /** What the field shows: the user's text. */
  text: string;
  /** The stored value the text was typed over; the stored value moving off it is a change made elsewhere. */
  base: string;
  /** The last save failed: the text is not stored. */
  failed: boolean;
  sending?: Sending;
  /** A commit was asked for while a save was on its way; it is carried out once that settles. */
  again: boolean;
  /** How the text is saved, kept for a save made after the field went away. */
  save: SaveValue;
}

export type ValueDrafts = DraftStore<ValueDraft>;

/** The user typed `text` over the stored `value`. */
export function editValue(store: ValueDrafts, key: string, text: string, value: string, save: SaveValue): void {
  const draft = store.get(key);
  // Back at the stored value with nothing on its way: nothing left to save. A save on its way
  // keeps the draft, or its answer would replace what the user typed since.
  if (!draft?.sending && text === value) {
    store.set(key, undefined);
    return;
  }
  store.set(key, { failed: false, again: false, base: value, ...draft, text, save });
}

/**
 * Saves the user's text, unless it is the stored `value` (then there is nothing to save). While a
 * save is on its way, a newer text goes out once that one has settled.
 */
export function commitValue(store: ValueDrafts, key: string, value: string): void {
  const draft = store.get(key);
  if (!draft) return;
  if (draft.sending) {
    if (draft.text !== draft.sending.text) store.set(key, { ...draft, again: true });
    return;
  }
  if (draft.text === value) {
    store.set(key, undefined);
    return;
  }
  send(store, key, draft);
}

/** Drops the user's text for the stored value; says whether there was any. */
export function revertValue(store: ValueDrafts, key: string): boolean {
  const had = store.get(key) !== undefined;
  store.set(key, undefined);
  return had;
}

/**
 * Saves a draft that no field shows any more (its field went away before it was stored); `quiet`
 * when the user did not just close it (see SaveValue).
 */
export function saveUnshown(store: ValueDrafts, key: string, quiet: boolean): void {
  const draft = store.get(key);
  if (draft && !draft.sending && !store.watched(key)) send(store, key, draft, quiet);
}

function send(store: ValueDrafts, key: string, draft: ValueDraft, quiet = false): Promise<void> {
  const sending: Sending = { text: draft.text };
  store.set(key, { ...draft, sending, again: false });
  sending.settled = draft.save(draft.text, quiet).then(
    (stored) => settle(store, key, sending, stored),
    () => settle(store, key, sending, undefined),
  );
  return sending.settled;
}

/**
 * Saves every draft of the store now, quietly, as leaving its field would: typed, or failed before.
 * A save on its way is waited for; what was typed since goes out once it settled, but not the text
 * that just failed. Resolves once every save has settled; what fails stays as a failed draft does.
 */
export async function flushValues(store: ValueDrafts): Promise<void> {
  const settled = async (key: string) => {
    let sent: string | undefined;
    for (let draft = store.get(key); draft?.sending; draft = store.get(key)) {
      sent = draft.sending.text;
      await draft.sending.settled;
    }
    return sent;
  };
  await Promise.all(
    store.keys().map(async (key) => {
      // Sent at once: a field left meanwhile finds its text on its way and sends it no second time.
      const now = store.get(key);
      if (now && !now.sending) void send(store, key, now, true);
      const sent = await settled(key);
      const draft = store.get(key);
      if (!draft || (draft.failed && draft.text === sent)) return;
      void send(store, key, draft, true);
      await settled(key);
    }),
  );
}

/** The drafts the store holds unsaved, by key. */
export const unsavedValues = (store: ValueDrafts): { key: string; text: string }[] =>
  store.keys().flatMap((key) => {
    const draft = store.get(key);
    return draft ? [{ key, text: draft.text }] : [];
  });

function settle(store: ValueDrafts, key: string, sending: Sending, stored: string | undefined): void {
  const draft = store.get(key);
  // Put back meanwhile (Escape), or another save went out since.
  if (draft?.sending !== sending) return;
  if (stored !== undefined && (draft.text === sending.text || draft.text === stored)) {
    // Nothing typed since: the field shows the stored value.
    store.set(key, undefined);
    return;
  }
  // The typing since stays, still unsaved, over what this save stored.
  const next: ValueDraft =
    stored === undefined
      ? { ...draft, sending: undefined, failed: true, again: false }
      : { ...draft, sending: undefined, failed: false, again: false, base: stored };
  if (draft.again && draft.text !== sending.text) void send(store, key, next);
  else store.set(key, next);
}

/** What a field shows for its draft over the stored `value`. */
export function valueView(draft: ValueDraft | undefined, value: string) {
  return {
    text: draft ? draft.text : value,
    failed: draft?.failed ?? false,
    /** The stored value when it was changed elsewhere under the user's text. */
    theirs: draft && draft.base !== value && draft.text !== value ? value : undefined,
  };
}

/** Under a field whose save failed. */
export const NOT_SAVED = "Not saved. It saves again when you leave the field.";

const SHOWN_OF_THEIRS = 40;

/** Under a field whose stored value was changed elsewhere while the user's text waits. */
export function changedElsewhere(theirs: string, escapeTakesTheirs: boolean): string {
  const line = theirs.split("\n", 1)[0];
  const shown = line.length > SHOWN_OF_THEIRS || line !== theirs ? `${line.slice(0, SHOWN_OF_THEIRS).trimEnd()}…` : line;
  const what = theirs === "" ? "Cleared elsewhere." : `Changed elsewhere to “${shown}”.`;
  return `${what} Yours is kept and saves when you leave the field${escapeTakesTheirs ? "; Escape takes theirs." : "."}`;
}
