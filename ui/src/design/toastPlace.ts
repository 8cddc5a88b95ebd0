// Where the toasts stand. At the window's lower right, unless an open overlay (a sheet, a dialog)
// stands there: then beside it, in the part of the window it leaves free, and where no side leaves
// room for a toast, under it, the overlay giving its lower part up to them. So no toast covers a
// control of the overlay the user is in, nor the field they type in. The place is worked out here;
// the style sheet draws it from the custom properties set below.
import { overlaySelector } from "./overPage";

/** The toasts' margin from the window's edges, their width, and the least width they take beside an overlay. */
export const TOAST_MARGIN = 16;
export const TOAST_WIDTH = 380;
export const TOAST_MIN_WIDTH = 280;

/** On the toasts' viewport: how far from the window's right edge the toasts' right margin begins. */
export const TOASTS_INSET = "--qlm-toasts-inset";
/** On the document's root while the toasts stand under an overlay: the height they take at the bottom. */
export const TOASTS_ROOM = "--qlm-toasts-room";
/** On the overlay the toasts stand under. */
export const TOASTS_UNDER = "data-toasts-under";

/** Where an overlay stands across the window, from its left edge to its right one. */
export interface Span {
  left: number;
  right: number;
}

/** The toasts beside the overlay, `inset` px in from the window's right edge; or under it. */
export type ToastPlace = { inset: number } | { under: true };

/**
 * Where the toasts go in a window `width` wide with `overlay` open (null: none): the right of it when
 * a toast fits there, else its left, else under it.
 */
export function toastPlace(width: number, overlay: Span | null): ToastPlace {
  if (!overlay) return { inset: 0 };
  const fits = (room: number) => room - 2 * TOAST_MARGIN >= TOAST_MIN_WIDTH;
  if (fits(width - overlay.right)) return { inset: 0 };
  if (fits(overlay.left)) return { inset: width - overlay.left };
  return { under: true };
}

/**
 * Where `overlay` rests across a window `width` wide, whatever its entry or exit moves it by: a
 * right sheet at the right edge, a bottom sheet across the whole width, a dialog in the middle.
 */
export function restingSpan(overlay: HTMLElement, width: number): Span {
  const own = overlay.offsetWidth;
  const side = overlay.getAttribute("data-side");
  if (side === "right") return { left: width - own, right: width };
  if (side === "bottom") return { left: 0, right: width };
  return { left: (width - own) / 2, right: (width + own) / 2 };
}

/** The z-index an element or its stacking layer takes; 0 for auto. */
const layer = (el: Element) => Number(getComputedStyle(el).zIndex) || 0;

/**
 * The overlay the toasts must leave free: the last opened that is not leaving and stands under the
 * toasts (a dialog that stands over them, the restart's, covers them instead).
 */
export function overlayUnder(viewport: HTMLElement): HTMLElement | null {
  const doc = viewport.ownerDocument;
  const toasts = layer(viewport);
  const open = [...doc.querySelectorAll<HTMLElement>(overlaySelector)].filter(
    (el) => !el.hasAttribute("data-ending-style") && layer(el.closest(".qlm-sheet-viewport") ?? el) < toasts,
  );
  return open.at(-1) ?? null;
}

/** Puts the toasts in their place, now: beside the overlay under them, or under it. */
export function placeToasts(viewport: HTMLElement) {
  const doc = viewport.ownerDocument;
  const width = doc.defaultView?.innerWidth ?? 0;
  const overlay = overlayUnder(viewport);
  const place = toastPlace(width, overlay && restingSpan(overlay, width));
  const under = "under" in place && viewport.offsetHeight > 0 ? overlay : null;
  viewport.style.setProperty(TOASTS_INSET, `${"inset" in place ? place.inset : 0}px`);
  for (const el of doc.querySelectorAll(`[${TOASTS_UNDER}]`)) if (el !== under) el.removeAttribute(TOASTS_UNDER);
  if (under) {
    under.setAttribute(TOASTS_UNDER, "");
    doc.documentElement.style.setProperty(TOASTS_ROOM, `${viewport.offsetHeight + 2 * TOAST_MARGIN}px`);
  } else doc.documentElement.style.removeProperty(TOASTS_ROOM);
}

/**
 * Keeps the toasts in their place while `viewport` stands: as overlays open and close, toasts come
 * and go and the window changes its size. Returns the function that stops it.
 */
export function keepToastsPlaced(viewport: HTMLElement): () => void {
  const doc = viewport.ownerDocument;
  const win = doc.defaultView;
  let frame = 0;
  // Once a frame: an overlay's opening is many changes.
  const soon = () => {
    if (!frame && win) frame = win.requestAnimationFrame(place);
  };
  // An overlay's size follows its content (a dialog's), and the toasts' height theirs.
  const sizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(soon);
  let watched: HTMLElement | null = null;
  function place() {
    frame = 0;
    placeToasts(viewport);
    const overlay = overlayUnder(viewport);
    if (overlay === watched || !sizes) return;
    if (watched) sizes.unobserve(watched);
    watched = overlay;
    if (overlay) sizes.observe(overlay);
  }
  place();
  sizes?.observe(viewport);
  // Overlays come in portals of their own, then enter and leave marked for it: the page's own
  // changes below the body are not looked at.
  const portals = new MutationObserver(soon);
  portals.observe(doc.body, { childList: true });
  const marks = new MutationObserver(soon);
  marks.observe(doc.body, { subtree: true, attributes: true, attributeFilter: ["data-starting-style", "data-ending-style"] });
  win?.addEventListener("resize", soon);
  return () => {
    if (frame) win?.cancelAnimationFrame(frame);
    portals.disconnect();
    marks.disconnect();
    sizes?.disconnect();
    win?.removeEventListener("resize", soon);
    for (const el of doc.querySelectorAll(`[${TOASTS_UNDER}]`)) el.removeAttribute(TOASTS_UNDER);
    doc.documentElement.style.removeProperty(TOASTS_ROOM);
  };
}
