// What the user typed and has not stored yet, kept apart from the component that shows it: a view
// switched away and back, or an overlay closed and opened again, finds its drafts as they were, and
// a write that settles after its field went away still has a draft to settle into.
import { useCallback, useSyncExternalStore } from "react";

/** A store of drafts by key; a key without a draft reads as undefined. */
export interface DraftStore<T> {
  get(key: string): T | undefined;
  /** Sets the key's draft; undefined drops it. Subscribers of that key hear of it at once. */
  set(key: string, draft: T | undefined): void;
  /** Changes the key's draft from its current one (undefined when there is none). */
  update(key: string, change: (draft: T | undefined) => T | undefined): void;
  subscribe(key: string, listener: () => void): () => void;
  /** Whether anything listens to the key now, such as a field that shows its draft. */
  watched(key: string): boolean;
  /** The keys that hold a draft now. */
  keys(): string[];
}

export function createDraftStore<T>(): DraftStore<T> {
  const drafts = new Map<string, T>();
  const listeners = new Map<string, Set<() => void>>();
  const store: DraftStore<T> = {
    get: (key) => drafts.get(key),
    set(key, draft) {
      if (draft === undefined) {
        if (!drafts.delete(key)) return;
      } else {
        if (drafts.get(key) === draft) return;
        drafts.set(key, draft);
      }
      for (const listener of [...(listeners.get(key) ?? [])]) listener();
    },
    update: (key, change) => store.set(key, change(drafts.get(key))),
    subscribe(key, listener) {
      const set = listeners.get(key) ?? new Set();
      listeners.set(key, set);
      set.add(listener);
      return () => {
        set.delete(listener);
        if (set.size === 0) listeners.delete(key);
      };
    },
    watched: (key) => listeners.has(key),
    keys: () => [...drafts.keys()],
  };
  return store;
}

/**
 * The key's draft in `store`, rendered again whenever it changes (a change made while the caller is
 * rendered shows before the next key press is handled, so a controlled field never falls behind).
 */
export function useDraft<T>(store: DraftStore<T>, key: string): T | undefined {
  const subscribe = useCallback((changed: () => void) => store.subscribe(key, changed), [store, key]);
  const read = useCallback(() => store.get(key), [store, key]);
  return useSyncExternalStore(subscribe, read, read);
}
