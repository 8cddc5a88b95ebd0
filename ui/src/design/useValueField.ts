import { useEffect, useState } from "react";
import { createDraftStore, useDraft } from "./drafts";
import { commitValue, editValue, revertValue, saveUnshown, valueView, type SaveValue, type ValueDraft, type ValueDrafts } from "./valueDraft";

export interface ValueFieldOptions {
  /** The stored value, as the field shows it. */
  value: string;
  save: SaveValue;
  /**
   * Where the user's text waits, under `draftKey`, so that it outlives the field. Without them the
   * field keeps it itself, as a dialog's working copy does.
   */
  drafts?: ValueDrafts;
  draftKey?: string;
}

export interface ValueField {
  /** What the field shows. */
  text: string;
  /** The last save failed: the text shown is not stored. */
  failed: boolean;
  /** The stored value, when it was changed elsewhere under the user's text. */
  theirs: string | undefined;
  /** Whether the user's text differs from what is stored, now (not as last rendered). */
  unsaved: () => boolean;
  change: (text: string) => void;
  commit: () => void;
  /** Puts the stored value back; says whether there was anything to put back. */
  revert: () => boolean;
}

const OWN_KEY = "value";

/** A field that edits a stored value: the user's text, saved when the field commits it. */
export function useValueField({ value, save, drafts, draftKey }: ValueFieldOptions): ValueField {
  const [own] = useState(() => createDraftStore<ValueDraft>());
  const kept = drafts !== undefined && draftKey !== undefined;
  const store = kept ? drafts : own;
  const key = kept ? draftKey : OWN_KEY;
  const draft = useDraft(store, key);

  // The field went (its sheet closed) with the user's text unsaved, typed or refused: it is saved
  // now. Shown again at once (mounted anew in the same commit), the field keeps it.
  useEffect(() => {
    if (!kept) return undefined;
    return () => queueMicrotask(() => saveUnshown(store, key, false));
  }, [kept, store, key]);

  return {
    ...valueView(draft, value),
    unsaved: () => store.get(key) !== undefined,
    change: (text) => editValue(store, key, text, value, save),
    commit: () => commitValue(store, key, value),
    revert: () => revertValue(store, key),
  };
}
