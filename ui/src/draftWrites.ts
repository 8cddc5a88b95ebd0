// Which plan writes a draft sends: one that keeps the user's text until it is stored, sends it again
// and names it itself (a field's text, an entry, a routine's dialog). The write road keeps every
// other write the plan has not taken (see planWrites.ts); these it leaves to their drafts, so that
// each change is named once. It imports nothing, so that a draft's module does not bring in the
// road to the native side.

let behind = false;

/**
 * Runs `send`, whose plan writes go on behalf of a draft. The writes must leave within `send`
 * itself, before it awaits anything.
 */
export function fromDraft<T>(send: () => T): T {
  behind = true;
  try {
    return send();
  } finally {
    behind = false;
  }
}

/** Whether the write being sent now goes on behalf of a draft. */
export const draftBehind = (): boolean => behind;
