// Loaded on first use: restarting the application.
import { invoke } from "./invoke";

/**
 * Asks the shell to start the application anew. Once the new process has started this one ends and
 * the call is never answered; it is rejected, with why, when the new process could not start.
 */
export function restart(): Promise<void> {
  return invoke<void>("process.restart");
}
