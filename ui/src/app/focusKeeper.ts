// Keeps keyboard focus in a sensible place when what held it goes away: an overlay that closes
// gives focus back to the control that opened it, and a control that is removed (a deleted row,
// a note made a task) passes it to the control that now stands where it stood, the next row.

const TABBABLE = "button, [href], input, select, textarea, summary, [tabindex]";
const OVERLAY = '[role="dialog"], [role="alertdialog"]';

function tabbables(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !el.closest(OVERLAY) &&
      !el.closest("[inert]") &&
      el.getClientRects().length > 0,
  );
}

/** Starts keeping focus for the document; returns the function that stops it. */
export function keepFocus(): () => void {
  // The last control outside any overlay that had focus, and its place among the tabbable ones.
  let last: HTMLElement | null = null;
  let place = 0;
  let overlayOpen = false;
  let frame = 0;

  const remember = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof HTMLElement) || target.closest(OVERLAY)) return;
    last = target;
    place = tabbables().indexOf(target);
  };

  const restore = () => {
    if (!last) return;
    if (last.isConnected && !last.closest("[inert]")) {
      last.focus();
      return;
    }
    const now = tabbables();
    const next = now[Math.min(Math.max(place, 0), now.length - 1)];
    next?.focus();
  };

  const check = () => {
    frame = 0;
    const open = document.querySelector(OVERLAY) !== null;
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
