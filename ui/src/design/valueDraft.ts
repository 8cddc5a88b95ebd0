// The text a field that edits a stored value holds while the user's typing is not stored yet: the
// typing is never replaced by an answer or by a change made elsewhere, each text goes out once, and
// a text whose save failed stays until a later save takes it. The draft lives in a store, so that a
// save settling after its field went away still finds it, and a field shown again shows it.
import { errorMessage, fromDraft, isRefusal } from "../commands";
import type { DraftStore } from "./drafts";
import { quotedPart } from "./shortText";

/** Saves a text; resolves with the value stored after it, or rejects with the failure, untold. */
export type SaveValue = (text: string) => Promise<string>;

/** Tells the user that a save failed (its toast). */
export type TellFailure = (error: unknown) => void;

/** A save on its way, told apart from a later one of the same text. */
interface Sending {
  text: string;
  /** Its failure is not told: nobody asked for it just now, or that text's failure was told already. */
  quiet: boolean;
  /** Not even a refusal is told: the caller tells what it came to (the window's closing does). */
  silent: boolean;
  /** Resolves with what it came to once its answer has settled into the draft. */
  settled?: Promise<SaveOutcome>;
}

/** What a save came to: stored, failed to reach the plan, or refused by it with its message. */
export type SaveOutcome = { stored: true } | { failed: true } | { refused: string };

export interface ValueDraft {
  /** What the field shows: the user's text. */
  text: string;
  /** The stored value the text was typed over; the stored value moving off it is a change made elsewhere. */
  base: string;
  /** The last save failed: the text is not stored. */
  failed: boolean;
  /** Parts typed that make no value yet (a date half typed): typing all the same, but nothing to send. */
  partial?: boolean;
  /** The plan refused `text` with `message`: that text is not sent again, and goes when its field goes. */
  refused?: { text: string; message: string };
  /** The text whose failure the user was told of: sent again and failing again, it is not told again. */
  told?: string;
  sending?: Sending;
  /** A commit was asked for while a save was on its way; it is carried out once that settles. */
  again: boolean;
  /** How the text is saved and a failure told, kept for a save made after the field went away. */
  save: SaveValue;
  tell?: TellFailure;
  /**
   * Whose value it is, in the words the field was shown with (a task's title): a list of what is
   * not stored still names it so once its owner is gone.
   */
  owner?: string;
}

export type ValueDrafts = DraftStore<ValueDraft>;

/** How a field's text is saved and its failure told (without `tell`, a failure is only marked), and whose it is. */
export type ValueSaver = Pick<ValueDraft, "save" | "tell" | "owner">;

/** Whether the draft holds something the plan could store: not parts of a value, not a text it refused. */
const sendable = (draft: ValueDraft) => !draft.partial && draft.refused?.text !== draft.text;

/**
 * The user typed `text` over the stored `value`; `partial` when the field holds parts that make no
 * value yet (the input reports them as the empty text).
 */
export function editValue(store: ValueDrafts, key: string, text: string, value: string, saver: ValueSaver, partial = false): void {
  const draft = store.get(key);
  // Back at the stored value with nothing on its way: nothing left to save. A save on its way
  // keeps the draft, or its answer would replace what the user typed since.
  if (!draft?.sending && !partial && text === value) {
    store.set(key, undefined);
    return;
  }
  // Told again of what the field holds already (a key that typed nothing): nothing changes.
  if (draft && draft.text === text && (draft.partial ?? false) === partial) return;
  store.set(key, { failed: false, again: false, base: value, ...draft, ...saver, text, partial });
}

/**
 * Saves the user's text, unless it is the stored `value` (then there is nothing to save) or the plan
 * refused it already. While a save is on its way, a newer text goes out once that one has settled.
 */
export function commitValue(store: ValueDrafts, key: string, value: string): void {
  const draft = store.get(key);
  if (!draft || draft.partial) return;
  if (draft.sending) {
    if (draft.text !== draft.sending.text) store.set(key, { ...draft, again: true });
    return;
  }
  if (draft.text === value) {
    store.set(key, undefined);
    return;
  }
  if (sendable(draft)) void send(store, key, draft);
}

/**
 * Puts back what the user's typing replaced: the text on its way while a save is (its answer then
 * shows it), else the stored value. Says whether there was typing to put back; with only a save on
 * its way there is none, and the field shows what it will store.
 */
export function revertValue(store: ValueDrafts, key: string): boolean {
  const draft = store.get(key);
  if (!draft) return false;
  const { sending } = draft;
  if (!sending) {
    store.set(key, undefined);
    return true;
  }
  if (draft.text === sending.text && !draft.partial) return false;
  store.set(key, { ...draft, text: sending.text, partial: false, again: false });
  return true;
}

/**
 * Saves a draft that no field shows any more (its field went away before it was stored); `quiet`
 * when the user did not just close it: its failure is then shown by the field's mark alone. What
 * cannot be stored (parts of a value, a text the plan refused) goes with the field, and the stored
 * value stands.
 */
export function saveUnshown(store: ValueDrafts, key: string, quiet: boolean): void {
  const draft = store.get(key);
  if (!draft || draft.sending || store.watched(key)) return;
  if (sendable(draft)) void send(store, key, draft, quiet);
  else store.set(key, undefined);
}

function send(store: ValueDrafts, key: string, draft: ValueDraft, quiet = false, silent = false): Promise<SaveOutcome> {
  // One failure, one toast: a text whose failure was told is sent again quietly.
  const sending: Sending = { text: draft.text, quiet: silent || quiet || draft.told === draft.text, silent };
  store.set(key, { ...draft, sending, again: false });
  sending.settled = fromDraft(() => draft.save(draft.text)).then(
    (stored) => settle(store, key, sending, { stored }),
    (error: unknown) => settle(store, key, sending, { error }),
  );
  return sending.settled;
}

function settle(store: ValueDrafts, key: string, sending: Sending, answer: { stored: string } | { error: unknown }): SaveOutcome {
  const outcome: SaveOutcome =
    "stored" in answer ? { stored: true } : isRefusal(answer.error) ? { refused: errorMessage(answer.error) } : { failed: true };
  const draft = store.get(key);
  // The draft went meanwhile (its task was deleted), or another save went out since.
  if (draft?.sending !== sending) return outcome;
  let next: ValueDraft;
  if ("stored" in answer) {
    // Nothing typed since: the field shows the stored value.
    if (!draft.partial && (draft.text === sending.text || draft.text === answer.stored)) {
      store.set(key, undefined);
      return outcome;
    }
    // The typing since stays, still unsaved, over what this save stored.
    next = { ...draft, sending: undefined, failed: false, again: false, base: answer.stored };
  } else if ("refused" in outcome) {
    // Told however quietly it went: the text is never sent again, so this is its one telling.
    if (!sending.silent) draft.tell?.(answer.error);
    next = { ...draft, sending: undefined, failed: false, again: false, refused: { text: sending.text, message: outcome.refused } };
  } else {
    if (!sending.quiet) draft.tell?.(answer.error);
    next = { ...draft, sending: undefined, failed: true, again: false, told: sending.quiet ? draft.told : sending.text };
  }
  if (draft.again && draft.text !== sending.text && sendable(next)) void send(store, key, next);
  // Refused with no field to show it (its sheet closed): it went with the field, and the stored
  // value stands.
  else store.set(key, sendable(next) || store.watched(key) ? next : undefined);
  return outcome;
}

/** A text the plan refused as the store was flushed, gone from the store with its closed field. */
export interface FlushRefusal {
  key: string;
  text: string;
  message: string;
  owner?: string;
}

/**
 * Saves every draft of the store that the plan could store now, as leaving its field would: typed,
 * or failed before. Nothing is told: the caller tells what was not stored. A save on its way is
 * waited for; what was typed since goes out once it settled, but not a text that just failed.
 * Resolves once every save has settled, with the texts refused meanwhile (those of closed fields
 * go with them, as they would on closing); what failed stays as a failed draft does.
 */
export async function flushValues(store: ValueDrafts): Promise<FlushRefusal[]> {
  const refused: FlushRefusal[] = [];
  // Until the key's saves on their way have settled; the last text sent, and what it came to.
  const settled = async (key: string) => {
    let last: { text: string; outcome: SaveOutcome } | undefined;
    for (let draft = store.get(key); draft?.sending?.settled; draft = store.get(key)) {
      const { text } = draft.sending;
      last = { text, outcome: await draft.sending.settled };
    }
    return last;
  };
  const flushKey = async (key: string) => {
    const now = store.get(key);
    const owner = now?.owner;
    // Sent at once: a field left meanwhile finds its text on its way and sends it no second time.
    if (now && !now.sending && sendable(now)) void send(store, key, now, true, true);
    let last = await settled(key);
    const draft = store.get(key);
    if (draft && sendable(draft) && !(draft.failed && draft.text === last?.text)) {
      void send(store, key, draft, true, true);
      last = await settled(key);
    }
    if (last && "refused" in last.outcome && store.get(key) === undefined) refused.push({ key, text: last.text, message: last.outcome.refused, owner });
  };
  await Promise.all(store.keys().map(flushKey));
  return refused;
}

/**
 * The drafts the store holds that are not stored, by key: a failed text, one on its way, one the
 * plan refused that its field still shows, or parts typed that make no value yet (a date half
 * typed), which only the field shows: once the field goes they go with it (see saveUnshown).
 */
export interface UnsavedValue {
  key: string;
  text: string;
  owner?: string;
  refused?: string;
  partial?: true;
}

export const unsavedValues = (store: ValueDrafts): UnsavedValue[] =>
  store.keys().flatMap((key): UnsavedValue[] => {
    const draft = store.get(key);
    if (!draft) return [];
    const { text, owner } = draft;
    if (draft.partial) return [{ key, text, owner, partial: true }];
    const refused = draft.refused?.text === draft.text ? draft.refused.message : undefined;
    return draft.failed || draft.sending || refused !== undefined ? [{ key, text, owner, refused }] : [];
  });

/** What a field shows for its draft over the stored `value`. */
export function valueView(draft: ValueDraft | undefined, value: string) {
  return {
    text: draft ? draft.text : value,
    partial: draft?.partial ?? false,
    failed: draft?.failed ?? false,
    /** The plan's refusal of the text the field shows. */
    refused: draft && !draft.partial && draft.refused?.text === draft.text ? draft.refused.message : undefined,
    /** The stored value when it was changed elsewhere under the user's text. */
    theirs: draft && draft.base !== value && (draft.partial || draft.text !== value) ? value : undefined,
  };
}

/** Under a field whose save failed, while the user is in it. */
export const NOT_SAVED = "Not saved. It saves again when you leave the field.";
/** Under a field whose save failed, once the user has left it: it goes out again as the field goes. */
export const NOT_SAVED_LEFT = "Not saved. It saves again when you close the sheet.";

/**
 * What stands under a field about its save: the plan's refusal of the text shown, or a failure
 * that goes out again, said for whether the user is in the field.
 */
export function saveMark({ failed, refused }: Pick<ReturnType<typeof valueView>, "failed" | "refused">, focused: boolean): string | undefined {
  if (refused !== undefined) return `Not saved. ${refused}`;
  if (failed) return focused ? NOT_SAVED : NOT_SAVED_LEFT;
  return undefined;
}

/** Under a field whose stored value was changed elsewhere while the user's text waits. */
export function changedElsewhere(theirs: string, escapeTakesTheirs: boolean): string {
  const line = theirs.split("\n", 1)[0];
  // Cut after its first line as after its 40th character.
  const cut = quotedPart(line);
  const shown = line !== theirs && cut === line ? `${line.trimEnd()}…` : cut;
  const what = theirs === "" ? "Cleared elsewhere." : `Changed elsewhere to “${shown}”.`;
  return `${what} Yours is kept and saves when you leave the field${escapeTakesTheirs ? "; Escape takes theirs." : "."}`;
}
