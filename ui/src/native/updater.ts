// The shell framework's updater. Loaded on first use, so it stays out of the main script.
import { invoke } from "./invoke";

export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

/** null when no update is offered. */
export function check(headers: Record<string, string> = {}): Promise<UpdateRecord | null> {
  return invoke("updater.check", { headers });
}

/** onEvent is the callback id of the progress channel; resolves once the installer has run. */
export function downloadAndInstall(rid: number, onEvent: number): Promise<null> {
  return invoke("updater.download_and_install", { rid, onEvent });
}
