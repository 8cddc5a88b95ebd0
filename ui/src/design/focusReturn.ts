// Where focus goes when an overlay closes. The page knows where the user was before it opened (a
// button pressed in WebKit takes no focus, so the element focused at opening is no guide) and what
// now stands in that place when it is gone; an overlay used without such a page falls back to the
// widget library's own choice.
import { showFocus } from "./focusMove";

/**
 * The attribute by which a control that was made anew (a task's card moved to another column) is
 * known as the one the user was at: focus goes back to it as it would to the old one.
 */
export const FOCUS_KEY = "data-focus-key";

type Resolver = () => HTMLElement | null;

let pageResolver: Resolver | null = null;

/** Lets the page say where focus goes back; returns the function that takes the say back. */
export function setFocusReturn(resolver: Resolver): () => void {
  pageResolver = resolver;
  return () => {
    if (pageResolver === resolver) pageResolver = null;
  };
}

/** Where the page puts focus now: on the control the user was at, or the one now in its place. */
export function pagePlace(): HTMLElement | null {
  return pageResolver?.() ?? null;
}

/**
 * Where a closing overlay sends focus: its own opener when that stands outside the page (in
 * another overlay, or a toast), else the page's choice; false for nowhere (the page moves it once
 * it knows), or true for the library's default when no page has a say. The library gives focus
 * without scrolling; closed by a key, the control is brought into view here first, as what stands
 * behind the overlay can have moved it out of sight meanwhile (the list behind it, or a sheet
 * whose room shrank with the window; see showFocus).
 */
export function focusReturn(opener: HTMLElement | null = null): HTMLElement | boolean {
  if (!opener && !pageResolver) return true;
  const el = opener ?? pageResolver?.() ?? null;
  if (el) showFocus(el);
  return el ?? false;
}
