// The page's half of the native bridge. The shell gives the page one primitive,
// `window.__QUILLMARK_HOST__.post(text)`, and delivers every answer by calling
// `window.__quillmarkReceive(text)`; invoke ids, callbacks, channels and
// resource handles are kept here.

interface Host {
  post(text: string): void;
}

declare global {
  interface Window {
    __QUILLMARK_HOST__?: Host;
    __quillmarkReceive?: (text: string) => void;
  }
}

type Pending = { resolve: (value: unknown) => void; reject: (error: unknown) => void };
type Registered = { fn: (payload: unknown) => void; once: boolean };

const pending = new Map<number, Pending>();
const callbacks = new Map<number, Registered>();
let lastInvokeId = 0;
let lastCallbackId = 0;

function host(): Host | undefined {
  const candidate = typeof window === "undefined" ? undefined : window.__QUILLMARK_HOST__;
  return typeof candidate?.post === "function" ? candidate : undefined;
}

/** Whether the page runs inside the desktop shell; decided once, when the main script loads. */
export const isDesktopShell: boolean = host() !== undefined;

/** Registers a function the native side may call by id; a one-shot one is dropped after its first call. */
export function transformCallback<T = unknown>(fn: (payload: T) => void, once = false): number {
  const id = ++lastCallbackId;
  callbacks.set(id, { fn: fn as (payload: unknown) => void, once });
  return id;
}

export function unregisterCallback(id: number): void {
  callbacks.delete(id);
}

/** Calls a native command; rejects with the command's error text as a plain string. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const target = host();
  if (!target) return Promise.reject("The Quillmark desktop shell is not available.");
  const id = ++lastInvokeId;
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      target.post(JSON.stringify({ kind: "invoke", id, cmd, args }));
    } catch (error) {
      pending.delete(id);
      reject(error instanceof Error ? error.message : String(error));
    }
  });
}

type Incoming =
  | { kind: "result"; id: number; ok: true; value: unknown }
  | { kind: "result"; id: number; ok: false; error: unknown }
  | { kind: "callback"; callback: number; payload: unknown };

/** Takes one message of the native side. */
export function receive(text: string): void {
  let message: Incoming;
  try {
    message = JSON.parse(text) as Incoming;
  } catch (error) {
    console.error("Unreadable message from the desktop shell", error);
    return;
  }
  if (message?.kind === "result") {
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(typeof message.error === "string" ? message.error : String(message.error));
  } else if (message?.kind === "callback") {
    const registered = callbacks.get(message.callback);
    if (!registered) return;
    if (registered.once) callbacks.delete(message.callback);
    try {
      registered.fn(message.payload);
    } catch (error) {
      console.error(error);
    }
  }
}

if (typeof window !== "undefined") window.__quillmarkReceive = receive;

type ChannelMessage<T> = { index: number; message?: T; end?: boolean };

/**
 * An ordered message channel. The native side numbers its messages from 0 and may
 * deliver them in any order; an end marker carries the index after the last message.
 * Messages reach `onmessage` in index order, and the callback is dropped once every
 * message before the end marker has been delivered.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  #next = 0;
  #early = new Map<number, T>();
  #end: number | undefined;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.id = transformCallback<ChannelMessage<T>>((raw) => this.#take(raw));
  }

  #take(raw: ChannelMessage<T>): void {
    if (raw.end) this.#end = raw.index;
    else this.#early.set(raw.index, raw.message as T);
    while (this.#early.has(this.#next)) {
      const message = this.#early.get(this.#next) as T;
      this.#early.delete(this.#next);
      this.#next += 1;
      this.onmessage(message);
    }
    if (this.#end !== undefined && this.#next >= this.#end) unregisterCallback(this.id);
  }

  /** Sent to the native side as its callback id. */
  toJSON(): number {
    return this.id;
  }
}

/** A native object the page holds by resource id. */
export class Resource {
  readonly rid: number;

  constructor(rid: number) {
    this.rid = rid;
  }

  close(): Promise<void> {
    return invoke<void>("resources.close", { rid: this.rid });
  }
}
