// A restart of the application as the page lives through it: from the moment it is asked until it
// fails, the page says that it is restarting and takes no typing, which the old process would take
// with it as it ends. Once the new process has started the old one ends, and the call is never
// answered; when it cannot start, the page is as it was.
import { useSyncExternalStore } from "react";
import { loadProcess } from "./commands";

let restarting = false;
const listeners = new Set<() => void>();

function set(now: boolean) {
  restarting = now;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Whether a restart is under way. */
export const useRestarting = (): boolean => useSyncExternalStore(subscribe, () => restarting);

/**
 * Starts the application anew and ends this process once the new one has started; rejects with
 * why when it could not start. A call while a restart is under way is the shell's to refuse.
 */
export async function restartApp(): Promise<void> {
  const mine = !restarting;
  if (mine) set(true);
  try {
    const { restart } = await loadProcess();
    await restart();
  } finally {
    if (mine) set(false);
  }
}
