// A restart of the application as the page lives through it. It is a close of the window: the old
// process ends once the new one has started, and what the page holds unsaved would end with it. So
// the page's closing (which the app registers with restartThrough) saves it first and names what
// cannot be stored, with the choice to keep the window or restart anyway; from the moment the
// restart is asked until it fails, the page says that it is restarting and takes no typing. Without
// one (a page that has not come up) the restart goes ahead at once.
import { loadProcess } from "./commands";

/**
 * Carries the restart out once the page may go: `dropQueued` when the user chose to lose what is
 * not stored (see closeWindow). `wanted` answers whether the restart is still wanted: the user may
 * close the window meanwhile. Resolves once the new process has started, as this window goes;
 * rejects with why it could not.
 */
export type RestartNow = (dropQueued: boolean, wanted: () => boolean) => Promise<void>;

/** Leaves the window by a restart: resolves whether it restarted, false when the user kept the window or closed it instead. */
export type Restarter = (now: RestartNow) => Promise<boolean>;

const atOnce: Restarter = (now) => now(false, () => true).then(() => true);
let restarter = atOnce;

/** The page's way of leaving by a restart, until the returned function is called. */
export function restartThrough(by: Restarter): () => void {
  restarter = by;
  return () => {
    if (restarter === by) restarter = atOnce;
  };
}

/**
 * Starts the application anew: once the page may go, `prepare` runs (an update's download and
 * install), then the shell starts the new process, and this one ends once it has started.
 * Resolves false when the user kept the window or closed it instead; rejects with why when the
 * restart failed, the page then being as it was.
 */
export function restartApp(prepare?: () => Promise<void>): Promise<boolean> {
  return restarter(async (dropQueued, wanted) => {
    await prepare?.();
    const { restart } = await loadProcess();
    if (wanted()) await restart(dropQueued);
  });
}
