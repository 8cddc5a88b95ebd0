// Loaded on first use: restarting the application.
import { invoke } from "./invoke";

/** Asks the shell to start the application anew; the call is not answered. */
export function restart(): Promise<void> {
  return invoke<void>("process.restart");
}
