// Loaded on first use: restarting the application.
import { invoke } from "./invoke";

/**
 * Asks the shell to start the application anew. Resolves once the new process has started; this
 * window then closes as closeMainWindow closes it, `dropQueued` alike, and this process ends. It is
 * rejected, with why, when the new process could not start.
 */
export function restart(dropQueued = false): Promise<void> {
  return invoke<void>("process.restart", dropQueued ? { dropQueued: true } : {});
}
