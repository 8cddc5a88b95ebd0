// Keeps keyboard focus where the user was when what held it goes away: an overlay that closes gives
// focus back to the control the user was at before it opened, a control that was made anew
// elsewhere (a card moved to another column) is found again by its focus key, and a control that
// is gone (a deleted row, a note made a task) passes focus to the control now in its place: for an
// overlay, the place it stood when the overlay opened, where the user last saw it.
import { FOCUS_KEY, inPlace, moveFocus, overlaySelector, setFocusReturn, spotAfter, type Spot } from "../design";

const TABBABLE = "button, [href], input, select, textarea, summary, [tabindex]";

/** Starts keeping focus for the page inside `root`; returns the function that stops it. */
export function keepFocus(root: HTMLElement): () => void {
  // Only the page's own controls count as where the user was: not an overlay, its focus guards or a
  // list it opened, which all stand outside the page. Inert is only the page's when it is inside
  // it: the hold an open overlay puts on the whole page is released as the overlay closes.
  const usable = (el: HTMLElement) => {
    const inert = el.closest("[inert]");
    return (
      el.isConnected &&
      root.contains(el) &&
      !(inert && inert !== root && root.contains(inert)) &&
      !(el as HTMLButtonElement).disabled &&
      // Not in a closed fold, not hidden: a control that cannot take focus is no place to go back to.
      (el.checkVisibility?.() ?? el.getClientRects().length > 0)
    );
  };
  const tabbables = () => [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter((el) => el.tabIndex >= 0 && usable(el));

  // The last control of the page the user was at and its focus key, and, once it is removed, the
  // spot where it stood, read from the removal itself: the list may have changed since it took
  // focus (a task added by another process while its row's sheet was open).
  let last: HTMLElement | null = null;
  let key: string | null = null;
  let spot: Spot | null = null;
  // Where the last control stood when an overlay opened over the page. What is done in the overlay
  // can move it before it goes (a row re-sorted by its new priority, then sent to another week):
  // focus then goes to what now stands where the user opened it, not where it went.
  let opened: Place | null = null;
  let overlayOpen = false;
  let frame = 0;

  const takeLast = (el: HTMLElement) => {
    last = el;
    key = el.getAttribute(FOCUS_KEY);
    spot = null;
    opened = null;
  };

  const remember = (event: FocusEvent) => {
    if (event.target instanceof HTMLElement && root.contains(event.target)) takeLast(event.target);
  };
  // WebKit gives no focus to a button that is clicked: the press says where the user is.
  const pressed = (event: PointerEvent) => {
    const control = event.target instanceof Element ? event.target.closest<HTMLElement>(TABBABLE) : null;
    if (control && control.tabIndex >= 0 && root.contains(control)) takeLast(control);
  };

  /** Where focus goes back: the control itself, the same control made anew, or what stands in its place. */
  const target = (): HTMLElement | null => {
    if (!last) return null;
    if (usable(last)) return last;
    const same = key ? root.querySelector<HTMLElement>(`[${FOCUS_KEY}="${key}"]`) : null;
    if (same && usable(same)) return same;
    const at = (opened && spotOf(opened, root)) ?? spot;
    if (!at) return null;
    // The nearest control after the spot (its own parts went with it), else the nearest before;
    // a control inside another one (a row's button) stands for that one (the row).
    const found = inPlace(at, tabbables());
    const outer = found?.parentElement?.closest<HTMLElement>(TABBABLE);
    return outer && outer.tabIndex >= 0 && usable(outer) ? outer : (found ?? null);
  };

  const restore = () => {
    const el = target();
    if (el) {
      moveFocus(el);
      takeLast(el);
    }
  };

  const check = () => {
    frame = 0;
    const open = document.querySelector(overlaySelector) !== null;
    const lost = document.activeElement === null || document.activeElement === document.body;
    if (open && !overlayOpen) opened = last?.isConnected ? placeOf(last, root) : null;
    // An overlay has gone and focus did not come back to the page. A control of the page removed
    // while it held focus is the focus guard's (see guardFocus): it asks `target` where to go on.
    if (overlayOpen && !open && lost) restore();
    if (!open) opened = null;
    overlayOpen = open;
  };

  // The spot follows the removals after it: the node that stood after it, or the parent it was in,
  // may go in the same change. Moved rather than removed, the control is there to take focus back.
  const follow = (records: MutationRecord[]) => {
    spot = last?.isConnected ? null : spotAfter(spot, last, records);
  };

  const heard = (records: MutationRecord[]) => {
    follow(records);
    if (!frame) frame = requestAnimationFrame(check);
  };
  const observer = new MutationObserver(heard);
  observer.observe(document.body, { childList: true, subtree: true });
  document.addEventListener("focusin", remember);
  document.addEventListener("pointerdown", pressed, true);
  // Asked as focus falls from a control being removed, before the removal's record has come to
  // the observer: the records still on their way are read first.
  const stopReturn = setFocusReturn(() => {
    const pending = observer.takeRecords();
    if (pending.length > 0) heard(pending);
    return target();
  });
  return () => {
    observer.disconnect();
    document.removeEventListener("focusin", remember);
    document.removeEventListener("pointerdown", pressed, true);
    stopReturn();
    if (frame) cancelAnimationFrame(frame);
  };
}

/** Where an element stands: its index among its parent's elements, then its parent's, up to the root. */
type Place = { parent: Element; index: number }[];

function placeOf(el: Element, root: Element): Place {
  const place: Place = [];
  for (let node = el; node !== root && node.parentElement; node = node.parentElement) {
    place.push({ parent: node.parentElement, index: Array.prototype.indexOf.call(node.parentElement.children, node) });
  }
  return place;
}

/**
 * The spot a place names now: the element at its index in the innermost of its parents still in
 * the page (the end of that parent when it has fewer elements now).
 */
function spotOf(place: Place, root: Element): Spot | null {
  const kept = place.find(({ parent }) => parent.isConnected && root.contains(parent));
  return kept ? { parent: kept.parent, next: kept.parent.children[kept.index] ?? null } : null;
}
