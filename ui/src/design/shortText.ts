/** How much of a user's text a note under a field quotes. */
const QUOTED = 40;

/** A text as a note quotes it: at most its first 40 characters, with an ellipsis where it is cut. */
export function quotedPart(text: string): string {
  return text.length > QUOTED ? `${text.slice(0, QUOTED).trimEnd()}…` : text;
}
