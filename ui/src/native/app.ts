import { invoke } from "./invoke";

/** The application's version text, from the desktop shell. */
export function getVersion(): Promise<string> {
  return invoke<string>("app.version");
}
