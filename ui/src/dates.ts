// When something happened, as a short text in local time and the user's locale.

function startOfDay(date: Date, daysAgo = 0): number {
  // Calendar arithmetic, so days of 23 or 25 hours keep their boundaries at local midnight.
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - daysAgo).getTime();
}

const timeOfDay = (date: Date) => date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });

/** Short month and day, e.g. "Mar 5"; "Unknown" for nothing. */
export function formatShortDate(seconds: number | null | undefined): string {
  if (!seconds) return "Unknown";
  return new Date(seconds * 1000).toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

/** "Today, 3:40 PM", "Yesterday, 9:05 AM", a weekday within the last week, else a short date. */
export function formatWhen(seconds: number | null | undefined): string {
  if (!seconds) return "Unknown date";
  const now = new Date();
  const at = new Date(seconds * 1000);
  const t = at.getTime();
  if (t >= startOfDay(now)) return `Today, ${timeOfDay(at)}`;
  if (t >= startOfDay(now, 1)) return `Yesterday, ${timeOfDay(at)}`;
  if (t >= startOfDay(now, 6)) return at.toLocaleDateString(undefined, { weekday: "long" });
  const short = formatShortDate(seconds);
  return at.getFullYear() === now.getFullYear() ? short : `${short}, ${at.getFullYear()}`;
}
