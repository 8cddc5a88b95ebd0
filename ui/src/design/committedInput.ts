import { formatDate } from "../dates";

/** The kinds of input whose value the browser assembles from parts the user types one by one. */
export type CommitInputType = "date" | "time" | "datetime-local";

// Complete values as the inputs write them. A year must have four digits and not start with 0:
// typing a date part by part passes through years such as 0002 and 0020 on the way to 2026.
const COMPLETE: Record<CommitInputType, RegExp> = {
  date: /^[1-9]\d{3}-\d{2}-\d{2}$/,
  time: /^\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?$/,
  "datetime-local": /^[1-9]\d{3}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?$/,
};

/** What a field says when the user leaves it half typed; nothing is sent then. */
export const incompleteInput: Record<CommitInputType, string> = {
  date: "Type the whole date, with a four-digit year.",
  time: "Type the whole time.",
  "datetime-local": "Type the whole date and time, with a four-digit year.",
};

/**
 * The value a committed input stands for: the complete value, the empty text for a field the user
 * emptied, or undefined while it holds a part-typed or out-of-range value (the browser reports
 * those as the empty text with `badInput` set).
 */
export function committedInput(type: CommitInputType, value: string, badInput: boolean): string | undefined {
  if (value === "") return badInput ? undefined : "";
  return COMPLETE[type].test(value) ? value : undefined;
}

/** A value as the input writes it, in words for a sentence ("Mar 14, 2026, 2:30 PM"); the empty text stays empty. */
export function readableInput(type: CommitInputType, value: string): string {
  const [y, mo, d, h, mi] = (type === "time" ? `2000-01-01T${value}` : value).split(/[-T:]/).map(Number);
  const at = new Date(y, mo - 1, d, h || 0, mi || 0);
  if (value === "" || Number.isNaN(at.getTime())) return value;
  if (type === "date") return formatDate(at, { dateStyle: "medium" });
  if (type === "time") return formatDate(at, { timeStyle: "short" });
  return formatDate(at, { dateStyle: "medium", timeStyle: "short" });
}
