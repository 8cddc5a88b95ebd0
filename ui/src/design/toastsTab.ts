// Tab and Shift+Tab in and out of the toasts. The toasts stand last in the document, after the page
// and every overlay, so Tab past their last control went on to the window's body, and Shift+Tab
// before their first one to the page, inert behind an open sheet: to the body again, or, in
// WebKitGTK, nowhere (there Shift+Tab did not move among the toasts either). Leaving them by either
// key goes back where the user was before they went into them (a field of the open sheet), as the
// widget library does for toasts reached by F6; when that can no longer take focus, to the first
// control (Tab) or the last one (Shift+Tab) of what the user can reach: the open overlay, or the
// page. Among the toasts, the keys go from control to control in their order.
import { CONTROL, takesFocus } from "./focusGuard";
import { moveFocus } from "./focusMove";

// The widget library's focus guards pass focus on: they are no place of their own.
const GUARD = "[data-base-ui-focus-guard]";

/** The controls in `scope` that Tab stops at, in their order, short of those in `skip`. */
export function tabStops(scope: ParentNode, skip?: Element): HTMLElement[] {
  return [...scope.querySelectorAll<HTMLElement>(CONTROL)].filter(
    (el) => el.tabIndex >= 0 && !el.matches(GUARD) && !skip?.contains(el) && takesFocus(el),
  );
}

/**
 * Where Tab (`back` false) or Shift+Tab (`back` true) from `from`, a control of the toasts in
 * `viewport`, takes focus: the toasts' next control, or, past their first or last, out of them;
 * null when `from` is none of theirs. `wasAt` is where the user was before going into them.
 */
export function nextFromToasts(viewport: HTMLElement, from: Element | null, back: boolean, wasAt: HTMLElement | null): HTMLElement | null {
  const own = tabStops(viewport);
  const at = own.indexOf(from as HTMLElement);
  if (at < 0) return null;
  const inside = own[at + (back ? -1 : 1)];
  if (inside) return inside;
  if (wasAt && !viewport.contains(wasAt) && takesFocus(wasAt)) return wasAt;
  const reachable = tabStops(viewport.ownerDocument.body, viewport);
  return (back ? reachable.at(-1) : reachable[0]) ?? null;
}

/** Starts keeping Tab and Shift+Tab from the toasts in `viewport` in the page; returns the function that stops it. */
export function keepToastsInTabOrder(viewport: HTMLElement): () => void {
  const doc = viewport.ownerDocument;
  let wasAt: HTMLElement | null = null;
  const focused = (event: FocusEvent) => {
    const el = event.target;
    if (el instanceof HTMLElement && el !== doc.body && !viewport.contains(el) && !el.matches(GUARD)) wasAt = el;
  };
  const pressed = (event: KeyboardEvent) => {
    // WebKitGTK names Shift+Tab's key (ISO_Left_Tab) "Unidentified": its code is still Tab's.
    const tab = event.key === "Tab" || event.code === "Tab";
    if (!tab || event.altKey || event.ctrlKey || event.metaKey) return;
    const next = nextFromToasts(viewport, doc.activeElement, event.shiftKey, wasAt);
    if (!next) return;
    event.preventDefault();
    moveFocus(next);
  };
  doc.addEventListener("focusin", focused);
  viewport.addEventListener("keydown", pressed);
  return () => {
    doc.removeEventListener("focusin", focused);
    viewport.removeEventListener("keydown", pressed);
  };
}
