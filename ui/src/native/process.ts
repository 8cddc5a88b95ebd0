// Process services of the shell framework. Loaded on first use, so it stays out of the main script.
import { invoke } from "./invoke";

/** Restarts the application; the promise never settles because the page goes away. */
export function restart(): Promise<void> {
  return invoke("process.restart", {});
}
