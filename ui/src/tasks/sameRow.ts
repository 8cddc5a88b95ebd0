// When a task's row, card or focus card can skip rendering again.

/**
 * Whether an item of a task list would show the same: every prop the same but the view's clock,
 * and of the actions object only the functions (it is made anew with every change to the list).
 * The clock is left out because the one thing on an item that moves by the second, a running
 * timer's time, keeps its own clock; due days and reminders follow at the list's next change.
 */
export function sameRow<P extends { now: number }>(before: P, after: P): boolean {
  const keys = Object.keys(after) as (keyof P)[];
  if (Object.keys(before).length !== keys.length) return false;
  return keys.every((key) => {
    if (key === "now") return true;
    const [a, b] = [before[key], after[key]];
    if (key === "actions" && a && b && typeof a === "object") return sameFunctions(a, b as object);
    return Object.is(a, b);
  });
}

function sameFunctions(a: object, b: object): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  return Object.keys(right).every((k) => typeof right[k] !== "function" || Object.is(left[k], right[k]));
}
