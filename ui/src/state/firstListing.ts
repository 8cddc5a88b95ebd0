// The plan's first listing, asked for before the page first renders, so that the answer travels
// while the page's script sets itself up rather than after its first paint; the store's first
// listing takes it.
import type { Task } from "../types";

let earlyListing: Promise<Task[]> | undefined;

/** Asks for the first listing once; a second call while it is untaken asks nothing. */
export function startFirstListing(list: () => Promise<Task[]>): void {
  earlyListing ??= list();
  earlyListing.catch(() => undefined);
}

/** The listing asked for early, the first time; after that a new listing from `list`. */
export function takeFirstListing(list: () => Promise<Task[]>): Promise<Task[]> {
  const listing = earlyListing ?? list();
  earlyListing = undefined;
  return listing;
}
