// File dialogs of the shell framework. Loaded on first use, so it stays out of the main script.
import { invoke } from "./invoke";

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  title?: string;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** null when cancelled, one path, or a list of paths. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("dialog.open", { options });
}

/** The chosen path, or null when cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("dialog.save", { options });
}
