// The one way a field sends what is typed as a new entry (a task, a note, an update, a prompt). A
// send can wait a long while on the plan, so the text leaves the field as it is sent and the next
// one is typed meanwhile; blank text is never sent, so a second Enter sends nothing. The draft lives
// in a store by the field's key: it outlives a view switched away or an overlay closed, and a send
// that settles after its field went away still settles into it.
import { useRef, useState, type FormEvent, type RefObject } from "react";
import { createDraftStore, useDraft } from "./drafts";
import { EMPTY_ENTRY, discarded, failed, taken, takenHeld, typed, type EntryDraft, type HeldEntry } from "./entryDraft";

/** The drafts of every entry field, by the field's key. */
export const entryDrafts = createDraftStore<EntryDraft>();

/**
 * Sends one entry and resolves whether it was stored; a failure has been told (its toast) and
 * resolves false. It never rejects.
 */
export type SendEntry = (text: string) => Promise<boolean>;

export interface EntryFieldOptions {
  /** False while the field may not send (one request at a time): the text then stays in the field. */
  ready?: () => boolean;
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

let nextHeldId = 1;

export function useEntryField<E extends HTMLElement = HTMLInputElement>(
  key: string,
  send: SendEntry,
  { ready }: EntryFieldOptions = {},
): EntryField<E> {
  const draft = useDraft(entryDrafts, key) ?? EMPTY_ENTRY;
  const fieldRef = useRef<E>(null);
  // Asked to send while it might not: said until it may again, so the key press is not met with nothing.
  const [asked, setAsked] = useState(false);
  const mayNot = ready !== undefined && !ready();
  if (asked && !mayNot) setAsked(false);

  // A button that sent disables itself or goes away and so drops focus: the next entry is typed
  // into the field, not lost on the page.
  const refocus = () => {
    const field = fieldRef.current;
    if (field && document.activeElement !== field) field.focus();
  };

  // The draft is read from the store when the answer comes, not from this render: the field may
  // have changed or gone since. The change shows before the next key press is handled (see
  // useDraft), so a key typed into a field its failed entry just came back to is not lost.
  const sendOut = (out: { draft: EntryDraft | undefined; text: string } | undefined) => {
    if (!out) return;
    if (ready && !ready()) {
      setAsked(true);
      return;
    }
    entryDrafts.set(key, out.draft);
    refocus();
    void send(out.text).then((stored) => {
      if (!stored) entryDrafts.update(key, (now) => failed(now, out.text, nextHeldId++));
    });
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
