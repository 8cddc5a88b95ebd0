// A stand-in for the desktop shell's primitive: records what the page posts and
// lets a test answer it.
export interface Posted {
  kind: "invoke";
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  posted: Posted[];
  /** Answers go through the page's receiver, as the shell delivers them. */
  deliver(message: unknown): void;
  ok(id: number, value: unknown): void;
  fail(id: number, error: string): void;
  last(cmd: string): Posted | undefined;
  /** The calls posted and not answered yet, oldest first. */
  unanswered(): Posted[];
  /** Answers every call of a command, now and later. */
  answer(cmd: string, reply: (args: Record<string, unknown>) => { ok: unknown } | { error: string } | undefined): void;
}

export function installFakeHost(): FakeHost {
  const replies = new Map<string, Parameters<FakeHost["answer"]>[1]>();
  const answered = new Set<number>();
  const fake: FakeHost = {
    posted: [],
    deliver: (message) => window.__quillmarkReceive!(JSON.stringify(message)),
    ok: (id, value) => {
      answered.add(id);
      fake.deliver({ kind: "result", id, ok: true, value });
    },
    fail: (id, error) => {
      answered.add(id);
      fake.deliver({ kind: "result", id, ok: false, error });
    },
    last: (cmd) => [...fake.posted].reverse().find((p) => p.cmd === cmd),
    unanswered: () => fake.posted.filter((p) => !answered.has(p.id)),
    answer: (cmd, reply) => replies.set(cmd, reply),
  };
  window.__QUILLMARK_HOST__ = Object.freeze({
    post(text: string) {
      const message = JSON.parse(text) as Posted;
      fake.posted.push(message);
      const reply = replies.get(message.cmd)?.(message.args);
      if (!reply) return;
      // Answers arrive later than the post, as from the real shell.
      queueMicrotask(() => ("error" in reply ? fake.fail(message.id, reply.error) : fake.ok(message.id, reply.ok)));
    },
  });
  return fake;
}

export function removeFakeHost(): void {
  delete window.__QUILLMARK_HOST__;
}

/**
 * Answers what the whole page reads as it comes up: the plan's tasks as `tasks()` gives them, no
 * routines or notes, nothing brought over, no updater, and every event listened to.
 */
export function answerPageStart(host: FakeHost, tasks: () => unknown[]): void {
  host.answer("plan_list_tasks", () => ({ ok: tasks() }));
  let eventId = 0;
  host.answer("event.listen", () => ({ ok: ++eventId }));
  host.answer("event.unlisten", () => ({ ok: null }));
  host.answer("quillmark_status", () => ({ ok: { path: null, imported_at: null } }));
  host.answer("updates_enabled", () => ({ ok: false }));
  host.answer("plan_list_routines", () => ({ ok: [] }));
  host.answer("plan_list_notes", () => ({ ok: [] }));
}
