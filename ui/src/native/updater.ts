// Loaded on first use: the shell's updater.
import { Channel, Resource, invoke, unregisterCallback } from "./invoke";

interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: Record<string, unknown>;
}

/** An offered update, held natively under its resource id. */
export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(record: UpdateRecord) {
    super(record.rid);
    this.currentVersion = record.currentVersion;
    this.version = record.version;
    this.date = record.date ?? null;
    this.body = record.body ?? null;
    this.rawJson = record.rawJson;
  }

  /** Resolves once the installer has run; progress arrives on the channel. */
  async downloadAndInstall(onEvent?: (progress: unknown) => void): Promise<void> {
    const channel = new Channel<unknown>(onEvent);
    try {
      await invoke<void>("updater.download_and_install", { rid: this.rid, onEvent: channel });
    } catch (error) {
      // A failed install sends no end marker; drop the channel's callback here.
      unregisterCallback(channel.id);
      throw error;
    }
  }
}

export interface CheckOptions {
  headers?: Record<string, string>;
}

/** Null when no update is offered. */
export async function check(options: CheckOptions = {}): Promise<Update | null> {
  const record = await invoke<UpdateRecord | null>("updater.check", { headers: options.headers ?? {} });
  return record ? new Update(record) : null;
}
