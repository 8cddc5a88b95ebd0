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

/** Starts keeping focus for the document; returns the function that stops it. */
export function keepFocus(): () => void {
  // The last control outside any overlay that had focus, and the tabbable controls that stood after
  // and before it then, nearest first: a removed control passes focus to the nearest one after it
  // that is still there (past its own parts, which go with it), else to the nearest one before.
  let last: HTMLElement | null = null;
  let after: HTMLElement[] = [];
  let before: HTMLElement[] = [];
  let overlayOpen = false;
  let frame = 0;

  const remember = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof HTMLElement) || target.closest(OVER_PAGE)) return;
    last = target;
    const all = tabbables();
    const place = all.indexOf(target);
    after = place < 0 ? [] : all.slice(place + 1);
    before = place < 0 ? [] : all.slice(0, place).reverse();
  };

  const restore = () => {
    if (!last) return;
    if (last.isConnected && !last.closest("[inert]")) {
      last.focus();
      return;
    }
    const now = new Set(tabbables());
    const next = after.find((el) => now.has(el)) ?? before.find((el) => now.has(el));
    next?.focus();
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

  const observer = new MutationObserver(() => {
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
