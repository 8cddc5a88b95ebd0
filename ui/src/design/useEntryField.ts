// The one way a field sends what is typed as a new entry (a task, a note, an update, a prompt). A
// send can wait a long while on the plan, so the text leaves the field as it is sent and the next
// one is typed meanwhile; blank text is never sent, so a second Enter sends nothing. The draft lives
// in a store by the field's key: it outlives a view switched away or an overlay closed, and a send
// that settles after its field went away still settles into it.
import { useRef, useState, type FormEvent, type MouseEvent, type RefObject } from "react";
import { fromDraft } from "../draftWrites";
import { createDraftStore, useDraft } from "./drafts";
import { moveFocus } from "./focusMove";
import { EMPTY_ENTRY, discarded, failed, returnedEntry, taken, takenHeld, typed, type EntryDraft, type HeldEntry } from "./entryDraft";

/** The drafts of every entry field, by the field's key. */
export const entryDrafts = createDraftStore<EntryDraft>();

/**
 * Sends one entry and resolves whether it was stored; a failure has been told (its toast, unless
 * `quiet`: a send the user did not ask for just now, such as the window closing) and resolves
 * false. It never rejects.
 */
export type SendEntry = (text: string, quiet?: boolean) => Promise<boolean>;

export interface EntryFieldOptions {
  /** False while the field may not send (one request at a time): the text then stays in the field. */
  ready?: () => boolean;
  /** What an entry of the field is, for a list of what is not stored ("New task"). */
  what?: string;
  /**
   * Whose the entries are, as the field shows it (a task): a list of what is not stored names it
   * after `what`, by its name then.
   */
  owner?: EntryOwner;
  /**
   * The entries are messages that want an answer, not writes to the plan: a window closing does
   * not send them again, it lists them as not answered.
   */
  asks?: boolean;
}

/** Whose a field's entries are: its key, and its name as the field shows it. */
export interface EntryOwner {
  id: number;
  name: string;
}

/** How a field's entries go out, kept from its last send for sends made after it went away. */
interface Sender {
  send: SendEntry;
  what: string;
  owner?: EntryOwner;
  asks: boolean;
}

/** An entry not stored: failed and held apart, or back in the field (edited or not), or on its way. */
export interface UnsentEntry {
  what: string;
  owner?: EntryOwner;
  text: string;
  /** A message that went unanswered rather than an entry not stored. */
  asks: boolean;
}

export interface EntryField<E extends HTMLElement> {
  text: string;
  setText: (text: string) => void;
  blank: boolean;
  /** The failed entries offered apart, oldest first. */
  held: readonly HeldEntry[];
  /** A send was asked for while the field may not send: its text stays in the field meanwhile. */
  waiting: boolean;
  /** Sends the field's text; with the form's submit event, its default is prevented. */
  submit: (event?: FormEvent) => void;
  /** Sends a held entry again, alone; it is held again if it fails again. */
  retry: (id: number) => void;
  discard: (id: number) => void;
  /** Goes on the field, which takes focus back from a button that sent or went away. */
  fieldRef: RefObject<E | null>;
}

/**
 * Goes on the buttons that send or let go of a field's entries: a press on one leaves focus in the
 * field. WebKit gives a pressed button no focus, takes it from the field at the press and gives it
 * back (the field's refocus) only with the click at the release, so keys typed meanwhile (a quick
 * typist, a busy machine, the engine passing keys on before the release) went to the page.
 */
export const keepsFieldFocus = { onMouseDown: (event: MouseEvent) => event.preventDefault() } as const;

let nextHeldId = 1;
const senders = new Map<string, Sender>();
// The sends on their way, until their answer has settled into the draft, with what each sends.
const sending = new Map<Promise<void>, UnsentEntry>();

/** Sends a text that left `key`'s field (with the draft it left behind); a failure comes back into the draft. */
function sendEntry(key: string, out: { draft: EntryDraft | undefined; text: string }, sender: Sender, quiet: boolean) {
  entryDrafts.set(key, out.draft);
  senders.set(key, sender);
  // The draft is read from the store when the answer comes, not from the send: the field may have
  // changed or gone since. The change shows before the next key press is handled (see useDraft),
  // so a key typed into a field its failed entry just came back to is not lost.
  const settled = fromDraft(() => sender.send(out.text, quiet)).then(
    (stored) => {
      if (!stored) entryDrafts.update(key, (now) => failed(now, out.text, nextHeldId++));
    },
    () => entryDrafts.update(key, (now) => failed(now, out.text, nextHeldId++)),
  );
  sending.set(settled, { what: sender.what, owner: sender.owner, text: out.text, asks: sender.asks });
  void settled.then(() => sending.delete(settled));
  return settled;
}

/** The sends on their way that store an entry: a message's answer is not waited for. */
const storing = () => [...sending].filter(([, entry]) => !entry.asks).map(([settled]) => settled);

/**
 * Sends again now, quietly, the failed entries of every field whose entries are stored (held apart,
 * or back in the field, as the field holds it now); text merely typed stays. Resolves once these and the
 * sends on their way that store an entry have settled; what fails is held as before.
 */
export async function flushEntries(): Promise<void> {
  for (const key of entryDrafts.keys()) {
    const sender = senders.get(key);
    if (!sender || sender.asks) continue;
    // What came back first goes first, so that failing again puts each where it was.
    if (returnedEntry(entryDrafts.get(key)) !== undefined) void sendEntry(key, taken(entryDrafts.get(key))!, sender, true);
    for (const { id } of entryDrafts.get(key)?.held ?? []) {
      const out = takenHeld(entryDrafts.get(key), id);
      if (out) void sendEntry(key, out, sender, true);
    }
  }
  for (let waiting = storing(); waiting.length > 0; waiting = storing()) await Promise.all(waiting);
}

/**
 * Every failed entry the fields hold now, and every entry still on its way (a message waiting for
 * its answer among them); text merely typed is not one.
 */
export function unsentEntries(): UnsentEntry[] {
  const failedNow = entryDrafts.keys().flatMap((key) => {
    const sender = senders.get(key);
    const draft = entryDrafts.get(key);
    if (!sender || !draft) return [];
    const back = returnedEntry(draft);
    const texts = [...(back === undefined ? [] : [back]), ...draft.held.map((entry) => entry.text)];
    return texts.map((text) => ({ what: sender.what, owner: sender.owner, text, asks: sender.asks }));
  });
  return [...failedNow, ...sending.values()];
}

/** The sends on their way, each settled once its answer has settled into its field's draft. */
export const entriesOnTheirWay = (): Promise<void>[] => [...sending.keys()];

export function useEntryField<E extends HTMLElement = HTMLInputElement>(
  key: string,
  send: SendEntry,
  { ready, what = "New entry", owner, asks = false }: EntryFieldOptions = {},
): EntryField<E> {
  const draft = useDraft(entryDrafts, key) ?? EMPTY_ENTRY;
  const fieldRef = useRef<E>(null);
  // Asked to send while it might not: said until it may again, so the key press is not met with nothing.
  const [asked, setAsked] = useState(false);
  const mayNot = ready !== undefined && !ready();
  if (asked && !mayNot) setAsked(false);

  // A button that sent disables itself or goes away and so drops focus: the next entry is typed
  // into the field, not lost on the page. Clicked, it leaves the page where it stands (see moveFocus).
  const refocus = () => {
    const field = fieldRef.current;
    if (field && document.activeElement !== field) moveFocus(field);
  };

  const sendOut = (out: { draft: EntryDraft | undefined; text: string } | undefined) => {
    if (!out) return;
    if (ready && !ready()) {
      setAsked(true);
      return;
    }
    entryDrafts.set(key, out.draft);
    refocus();
    void sendEntry(key, out, { send, what, owner, asks }, false);
  };

  return {
    text: draft.text,
    setText: (text) => entryDrafts.update(key, (now) => typed(now, text)),
    blank: draft.text.trim() === "",
    held: draft.held,
    waiting: asked && mayNot,
    submit: (event) => {
      event?.preventDefault();
      sendOut(taken(entryDrafts.get(key)));
    },
    retry: (id) => sendOut(takenHeld(entryDrafts.get(key), id)),
    discard: (id) => {
      entryDrafts.update(key, (now) => discarded(now, id));
      refocus();
    },
    fieldRef,
  };
}
