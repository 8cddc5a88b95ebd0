import { invoke } from "./invoke";

/**
 * Closes the main window without the shell asking the page again. Once it is gone, the commands
 * already sent are finished and the process ends.
 */
export function closeMainWindow(): Promise<null> {
  return invoke<null>("window.close", {});
}
