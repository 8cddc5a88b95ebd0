// Keeps keyboard focus in a sensible place when what held it goes away: an overlay that closes
// gives focus back to the control that opened it, and a control that is removed (a deleted row,
// a note made a task) passes it to the control that now stands where it stood: the next row.
import { overlaySelector, toastsSelector } from "../design";

const TABBABLE = "button, [href], input, select, textarea, summary, [tabindex]";
// What stands over the page: focus there is not the page's to keep.
const OVER_PAGE = `${overlaySelector}, ${toastsSelector}`;

function tabbables(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !el.closest(OVER_PAGE) &&
      !el.closest("[inert]") &&
      el.getClientRects().length > 0,
  );
}

/** Whether `el` stands after the spot before `next` in `parent` (at its end when `next` is null). */
function standsAfter(el: Element, parent: Node, next: Node | null): boolean {
  if (next) return next === el || next.contains(el) || (next.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  return !parent.contains(el) && (parent.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

/** Starts keeping focus for the document; returns the function that stops it. */
export function keepFocus(): () => void {
  // The last control outside any overlay that had focus and, once it is removed, the spot where it
  // stood, read from the removal itself: the list may have changed since it took focus (a task
  // added by another process while its row's sheet was open). Focus goes to the nearest control
  // after that spot (its own parts went with it), else to the nearest one before.
  let last: HTMLElement | null = null;
  let spot: { parent: Node; next: Node | null } | null = null;
  let overlayOpen = false;
  let frame = 0;

  const remember = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof HTMLElement) || target.closest(OVER_PAGE)) return;
    last = target;
    spot = null;
  };

  const restore = () => {
    if (!last) return;
    if (last.isConnected && !last.closest("[inert]")) {
      last.focus();
      return;
    }
    if (!spot) return;
    const { parent, next } = spot;
    const now = tabbables();
    const target = now.find((el) => standsAfter(el, parent, next)) ?? now.findLast((el) => !standsAfter(el, parent, next));
    target?.focus();
  };

  const check = () => {
    frame = 0;
    const open = document.querySelector(overlaySelector) !== null;
    const active = document.activeElement;
    if (overlayOpen && !open) {
      // An overlay has closed: back to what opened it, wherever the overlay put focus.
      restore();
    } else if (!open && (active === null || active === document.body) && last && !last.isConnected) {
      restore();
    }
    overlayOpen = open;
  };

  // The spot follows the removals after it: the node that stood after it, or the parent it was in,
  // may go in the same change.
  const follow = (records: MutationRecord[]) => {
    for (const record of records) {
      for (const node of record.removedNodes) {
        const gone = spot ? node === spot.next || node.contains(spot.parent) : last !== null && node.contains(last);
        if (gone) spot = { parent: record.target, next: record.nextSibling };
      }
    }
    // Moved rather than removed: it is still there to take focus back.
    if (last?.isConnected) spot = null;
  };

  const observer = new MutationObserver((records) => {
    follow(records);
    if (!frame) frame = requestAnimationFrame(check);
  });
  observer.observe(document.body, { childList: true, subtree: true });
  document.addEventListener("focusin", remember);
  return () => {
    observer.disconnect();
    document.removeEventListener("focusin", remember);
    if (frame) cancelAnimationFrame(frame);
  };
}
