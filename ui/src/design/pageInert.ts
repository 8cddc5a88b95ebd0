import { useLayoutEffect } from "react";
import { toastsSelector } from "./overPage";

// While an overlay is open, everything on the page outside it is inert: nothing there takes focus
// or a click, and assistive technology does not reach it. The widget library's focus trap only
// wraps Tab at the overlay's edges and hides from assistive technology what holds no live region,
// so focus that fell to the body (a field that was left) went on to the page behind, and the
// sidebar, which holds the status line, stayed exposed.

// How many open overlays hold each element inert, and which elements were inert before any did.
const holds = new WeakMap<Element, number>();
const inertBefore = new WeakSet<Element>();

/** The top-level parts of the document outside `overlay`: the page and any overlay opened before. */
function outside(overlay: Element): Element[] {
  return [...overlay.ownerDocument.body.children].filter(
    (part) =>
      !part.contains(overlay) &&
      part.tagName !== "SCRIPT" &&
      // The toasts stand above every overlay and tell how what was done in it went.
      !part.matches(toastsSelector) &&
      part.querySelector(toastsSelector) === null,
  );
}

function hold(parts: Element[]) {
  for (const part of parts) {
    const count = holds.get(part) ?? 0;
    if (count === 0 && part.hasAttribute("inert")) inertBefore.add(part);
    holds.set(part, count + 1);
    part.setAttribute("inert", "");
  }
}

function release(parts: Element[]) {
  for (const part of parts) {
    const count = (holds.get(part) ?? 1) - 1;
    holds.set(part, count);
    if (count > 0) continue;
    if (!inertBefore.has(part)) part.removeAttribute("inert");
    inertBefore.delete(part);
  }
}

/**
 * Makes the page outside `overlay` inert while it is given (null: nothing is held). Parts added
 * later, such as a list that opens from a field in the overlay or a toast, are not touched.
 */
export function usePageInert(overlay: Element | null) {
  // Released in the same commit that closes the overlay, before focus goes back to its opener.
  useLayoutEffect(() => {
    if (!overlay) return undefined;
    const parts = outside(overlay);
    hold(parts);
    return () => release(parts);
  }, [overlay]);
}
