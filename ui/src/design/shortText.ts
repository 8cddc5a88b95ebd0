/** How much of a user's text a note under a field quotes. */
const QUOTED = 40;

/**
 * A text as a note or a list quotes it: at most its first `room` characters (40 unless given),
 * cut after a whole word where one ends in the second half of that room, with an ellipsis where it
 * is cut.
 */
export function quotedPart(text: string, room = QUOTED): string {
  if (text.length <= room) return text;
  const cut = text.slice(0, room + 1);
  const space = cut.lastIndexOf(" ");
  return `${(space > room / 2 ? cut.slice(0, space) : cut.slice(0, room)).trimEnd()}…`;
}
