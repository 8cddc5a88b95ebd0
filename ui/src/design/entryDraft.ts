// What a field that sends its text as an entry holds: the text being typed, and the entries that
// were sent but not stored. A failed entry is never joined to other text: it goes back into the
// field only when the field is empty, and is otherwise held apart until the user sends it again or
// lets it go. An entry back in its field stays one the user sent while they edit it: only emptying
// the field lets it go.

/** An entry whose send failed while the field held other text. */
export interface HeldEntry {
  readonly id: number;
  readonly text: string;
}

export interface EntryDraft {
  readonly text: string;
  readonly held: readonly HeldEntry[];
  /**
   * Set when an entry came back into the empty field after its send failed: while the field holds
   * text since, edited or not, that text is the user's sent entry, told apart from text merely typed.
   */
  readonly returned?: boolean;
}

export const EMPTY_ENTRY: EntryDraft = { text: "", held: [] };

/** A draft with nothing in it is kept as none. */
const kept = (draft: EntryDraft): EntryDraft | undefined =>
  draft.text === "" && draft.held.length === 0 ? undefined : draft;

/** The field's text as typed; emptied, an entry that came back is let go. */
export const typed = (draft: EntryDraft = EMPTY_ENTRY, text: string) =>
  kept({ ...draft, text, returned: text.trim() === "" ? undefined : draft.returned });

/** The field's text leaving to be sent, and the draft it leaves; nothing when the text is blank. */
export function taken(draft: EntryDraft = EMPTY_ENTRY): { draft: EntryDraft | undefined; text: string } | undefined {
  if (draft.text.trim() === "") return undefined;
  return { draft: kept({ ...draft, text: "", returned: undefined }), text: draft.text };
}

/** The failed entry the field holds, as it came back or as edited since, if it does (see EntryDraft.returned). */
export const returnedEntry = (draft: EntryDraft = EMPTY_ENTRY): string | undefined =>
  draft.returned && draft.text.trim() !== "" ? draft.text : undefined;

/** A held entry leaving to be sent again, and the draft it leaves; nothing when it is gone already. */
export function takenHeld(draft: EntryDraft = EMPTY_ENTRY, id: number) {
  const entry = draft.held.find((held) => held.id === id);
  return entry && { draft: discarded(draft, id), text: entry.text };
}

export const discarded = (draft: EntryDraft = EMPTY_ENTRY, id: number) =>
  kept({ ...draft, held: draft.held.filter((held) => held.id !== id) });

/** The draft once the send of `text` failed: back in an empty field, else held apart as entry `id`. */
export function failed(draft: EntryDraft = EMPTY_ENTRY, text: string, id: number): EntryDraft {
  if (draft.text === "") return { ...draft, text, returned: true };
  return { ...draft, held: [...draft.held, { id, text }] };
}
