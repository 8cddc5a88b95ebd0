// When something happened, as a short text in local time and the user's locale.

// Making a locale's formatter costs a fraction of a millisecond in the window's engine, and a view
// formats dates many times a render: one formatter is kept for each set of options.
const formatters = new Map<string, Intl.DateTimeFormat>();

/** Formats `date` in the user's locale, as `toLocaleDateString(undefined, options)` would. */
export function formatDate(date: Date, options: Intl.DateTimeFormatOptions): string {
  const key = JSON.stringify(options);
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(undefined, options);
    formatters.set(key, formatter);
  }
  return formatter.format(date);
}

/**
 * The local midnight that begins the day of `date`, moved by whole calendar days, in milliseconds.
 * Calendar arithmetic, so days of 23 or 25 hours keep their boundaries at local midnight.
 */
export function localMidnight(date: Date, days = 0): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days).getTime();
}

/** The time of day in the locale: a numeric hour and a two-digit minute ("3:40 PM", "15:40"). */
export function formatTimeOfDay(date: Date, timeZone?: string): string {
  return formatDate(date, { hour: "numeric", minute: "2-digit", timeZone });
}

/** Short month and day, e.g. "Mar 5"; "Unknown" for nothing. */
export function formatShortDate(seconds: number | null | undefined): string {
  if (!seconds) return "Unknown";
  return formatDate(new Date(seconds * 1000), { month: "short", day: "numeric" });
}

/** "Today, 3:40 PM", "Yesterday, 9:05 AM", a weekday within the last week, else a short date. */
export function formatWhen(seconds: number | null | undefined): string {
  if (!seconds) return "Unknown date";
  const now = new Date();
  const at = new Date(seconds * 1000);
  const t = at.getTime();
  if (t >= localMidnight(now)) return `Today, ${formatTimeOfDay(at)}`;
  if (t >= localMidnight(now, -1)) return `Yesterday, ${formatTimeOfDay(at)}`;
  if (t >= localMidnight(now, -6)) return formatDate(at, { weekday: "long" });
  const short = formatShortDate(seconds);
  return at.getFullYear() === now.getFullYear() ? short : `${short}, ${at.getFullYear()}`;
}
