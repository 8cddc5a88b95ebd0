import { useEffect, useState } from "react";
import { createDraftStore, useDraft } from "./drafts";
import { atRelease } from "./pressRelease";
import {
  commitValue,
  editValue,
  revertValue,
  saveMark,
  saveUnshown,
  valueView,
  type SaveValue,
  type TellFailure,
  type ValueDraft,
  type ValueDrafts,
} from "./valueDraft";

export interface ValueFieldOptions {
  /** The stored value, as the field shows it. */
  value: string;
  save: SaveValue;
  /** Tells a failed save (its toast); without it a failure is only marked under the field. */
  tell?: TellFailure;
  /**
   * Where the user's text waits, under `draftKey`, so that it outlives the field. Without them the
   * field keeps it itself, as a dialog's working copy does.
   */
  drafts?: ValueDrafts;
  draftKey?: string;
  /** Whose value it is, in the user's words: see ValueDraft.owner. */
  draftOwner?: string;
}

export interface ValueField {
  /** What the field shows. */
  text: string;
  /** The field holds parts typed that make no value yet. */
  partial: boolean;
  /** The last save failed: the text shown is not stored. */
  failed: boolean;
  /** The stored value, when it was changed elsewhere under the user's text. */
  theirs: string | undefined;
  /** What stands under the field about its save: a refusal, or a failure that goes out again. */
  mark: string | undefined;
  /** Whether the user's text differs from what is stored, now (not as last rendered). */
  unsaved: () => boolean;
  /** What the field shows now (not as last rendered). */
  current: () => string;
  change: (text: string, partial?: boolean) => void;
  commit: () => void;
  /** Puts back what the typing replaced; says whether there was any typing to put back. */
  revert: () => boolean;
  /** Goes on the field's focus event. */
  entered: () => void;
  /**
   * Goes on the field's blur event with what leaving does (its commit), which runs once a click
   * that took the focus is released.
   */
  left: (field: HTMLElement, then: () => void) => void;
}

const OWN_KEY = "value";

/** A field that edits a stored value: the user's text, saved when the field commits it. */
export function useValueField({ value, save, tell, drafts, draftKey, draftOwner }: ValueFieldOptions): ValueField {
  const [own] = useState(() => createDraftStore<ValueDraft>());
  const kept = drafts !== undefined && draftKey !== undefined;
  const store = kept ? drafts : own;
  const key = kept ? draftKey : OWN_KEY;
  const draft = useDraft(store, key);
  // Where the user is: a failed save's mark says when it goes out again.
  const [focused, setFocused] = useState(false);

  // The field went (its sheet closed) with the user's text unsaved, typed or failed: it is saved
  // now. Shown again at once (mounted anew in the same commit), the field keeps it.
  useEffect(() => {
    if (!kept) return undefined;
    return () => queueMicrotask(() => saveUnshown(store, key, false));
  }, [kept, store, key]);

  const view = valueView(draft, value);
  return {
    ...view,
    mark: saveMark(view, focused),
    unsaved: () => store.get(key) !== undefined,
    current: () => store.get(key)?.text ?? value,
    change: (text, partial) => editValue(store, key, text, value, { save, tell, owner: draftOwner }, partial),
    commit: () => commitValue(store, key, value),
    revert: () => revertValue(store, key),
    entered: () => setFocused(true),
    left: (field, then) =>
      atRelease(() => {
        setFocused(document.activeElement === field);
        then();
      }),
  };
}
