import { Button, IconButton } from "./Button";
import { joinClasses } from "./classes";
import type { HeldEntry } from "./entryDraft";
import { CloseIcon } from "./icons";
import { quotedPart } from "./shortText";
import { keepsFieldFocus } from "./useEntryField";

export interface HeldEntriesProps {
  held: readonly HeldEntry[];
  onRetry: (id: number) => void;
  onDiscard: (id: number) => void;
  /** While the field may not send (a request under way), Try again waits too. */
  disabled?: boolean;
  /** What became of an entry: a message sent for an answer was not answered rather than not saved. */
  outcome?: "wasn't saved" | "wasn't answered";
  className?: string;
}

// The list's name says what it holds, as each line does.
const LIST_NAME = { "wasn't saved": "Not saved", "wasn't answered": "Not answered" } as const;

/** One line under a field for each entry that failed while the field held other text. */
export function HeldEntries({ held, onRetry, onDiscard, disabled, outcome = "wasn't saved", className }: HeldEntriesProps) {
  if (held.length === 0) return null;
  return (
    <ul className={joinClasses("qlm-held", className)} aria-label={LIST_NAME[outcome]}>
      {held.map(({ id, text }) => {
        // On one line: a prompt's line breaks read as spaces.
        const shown = text.replace(/\s+/g, " ").trim();
        return (
          <li key={id}>
            {/* Cut here rather than by the style sheet, whose ellipsis leaves a gap before the
                closing quote wherever the cut falls. */}
            <span className="qlm-held-note">
              <span className="qlm-held-entry">“{quotedPart(shown)}”</span> {outcome}.
            </span>
            <span className="qlm-held-actions">
              <Button {...keepsFieldFocus} variant="ghost" size="sm" disabled={disabled} onClick={() => onRetry(id)}>
                Try again
              </Button>
              <IconButton {...keepsFieldFocus} size="sm" label={`Discard “${shown}”`} icon={<CloseIcon />} onClick={() => onDiscard(id)} />
            </span>
          </li>
        );
      })}
    </ul>
  );
}
