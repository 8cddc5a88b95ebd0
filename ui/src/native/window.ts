import { invoke } from "./invoke";

/**
 * Closes the main window without the shell asking the page again. Once it is gone, the commands
 * already sent are finished and the process ends; with `dropQueued`, those not begun are dropped
 * and the one under way stops waiting for others, so that the process ends at once.
 */
export function closeMainWindow(dropQueued = false): Promise<null> {
  return invoke<null>("window.close", dropQueued ? { dropQueued: true } : {});
}
