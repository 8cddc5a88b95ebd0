// Where the toasts stand. At the window's lower right, unless an open overlay (a sheet, a dialog)
// stands there: then beside it, in the part of the window it leaves free, and where no side leaves
// room for a toast, under it, the overlay giving its lower part up to them. So no toast covers a
// control of the overlay the user is in, nor the field they type in. On the page, what is brought
// into view stops above them (the page's style sheet keeps their height clear), and a control that
// cannot come up so far (the page's last) has them stand at the window's top while it holds the
// keyboard's focus.
// The place is worked out here; the style sheets draw it from the properties set below.
import { overlaySelector } from "./overPage";

/** The toasts' margin from the window's edges, their width, and the least width they take beside an overlay. */
export const TOAST_MARGIN = 16;
export const TOAST_WIDTH = 380;
export const TOAST_MIN_WIDTH = 280;

/** On the toasts' viewport: how far from the window's right edge the toasts' right margin begins. */
export const TOASTS_INSET = "--qlm-toasts-inset";
/** On the toasts' viewport: how wide they are. */
export const TOASTS_WIDTH = "--qlm-toasts-width";
/** On the document's root while toasts stand: the height they take at the window's bottom. */
export const TOASTS_ROOM = "--qlm-toasts-room";
/** On the overlay the toasts stand under. */
export const TOASTS_UNDER = "data-toasts-under";
/**
 * On the document's root while the toasts stand under a dialog: how far it rises from the window's
 * middle to end above them, no further than that.
 */
export const TOASTS_LIFT = "--qlm-toasts-lift";
/** On the toasts' viewport: the window's corner they stand at, "bottom" or "top". */
export const TOASTS_CORNER = "data-corner";

/** Where an overlay stands across the window, from its left edge to its right one. */
export interface Span {
  left: number;
  right: number;
}

/**
 * The toasts beside the overlay, in the `room` px wide part of the window that ends `inset` px in
 * from its right edge; or under it.
 */
export type ToastPlace = { inset: number; room: number } | { under: true };

/**
 * Where the toasts go in a window `width` wide with `overlay` open (null: none): the right of it when
 * a toast fits there, else its left, else under it.
 */
export function toastPlace(width: number, overlay: Span | null): ToastPlace {
  if (!overlay) return { inset: 0, room: width };
  const fits = (room: number) => room - 2 * TOAST_MARGIN >= TOAST_MIN_WIDTH;
  if (fits(width - overlay.right)) return { inset: 0, room: width - overlay.right };
  if (fits(overlay.left)) return { inset: width - overlay.left, room: overlay.left };
  return { under: true };
}

/** How wide the toasts are in `place`. */
export const toastsWidth = (width: number, place: ToastPlace) =>
  Math.min(TOAST_WIDTH, ("room" in place ? place.room : width) - 2 * TOAST_MARGIN);

/** A box in the window. */
export interface Box extends Span {
  top: number;
  bottom: number;
}

const meet = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * The corner the toasts stand at, in a window `height` high, given where they stand at its bottom
 * (`across`, and `tall` high) and the box of the control that holds focus (null: none): the top
 * while they would cover that control at the bottom.
 */
export function toastCorner(height: number, across: Span, tall: number, focus: Box | null): "bottom" | "top" {
  const atBottom = { ...across, top: height - TOAST_MARGIN - tall, bottom: height - TOAST_MARGIN };
  return tall > 0 && focus && meet(focus, atBottom) ? "top" : "bottom";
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

/**
 * The box of the control that holds focus for the keyboard user, unless it is among the toasts. A
 * pointer's focus moves no toast: what was clicked was in sight, and a toast that moved away then
 * could stand where the pointer goes next.
 */
function focusBox(viewport: HTMLElement): Box | null {
  const focused = viewport.ownerDocument.activeElement;
  if (!focused || focused === viewport.ownerDocument.body || viewport.contains(focused) || !focused.matches(":focus-visible")) return null;
  return focused.getBoundingClientRect();
}

// Written only when it changes: the place is worked out at every frame of a scroll.
function setStyle(el: HTMLElement, name: string, value: string | null) {
  if (el.style.getPropertyValue(name) === (value ?? "")) return;
  if (value === null) el.style.removeProperty(name);
  else el.style.setProperty(name, value);
}
function setMark(el: Element, name: string, value: string | null) {
  if (el.getAttribute(name) === value) return;
  if (value === null) el.removeAttribute(name);
  else el.setAttribute(name, value);
}

/**
 * Puts the toasts in their place, now: beside the overlay under them, or under it; at the bottom,
 * or at the top. Returns that overlay.
 */
export function placeToasts(viewport: HTMLElement): HTMLElement | null {
  const doc = viewport.ownerDocument;
  const width = doc.defaultView?.innerWidth ?? 0;
  const height = doc.defaultView?.innerHeight ?? 0;
  const overlay = overlayUnder(viewport);
  const place = toastPlace(width, overlay && restingSpan(overlay, width));
  const tall = viewport.offsetHeight;
  const under = "under" in place && tall > 0 ? overlay : null;
  const inset = "inset" in place ? place.inset : 0;
  const across = toastsWidth(width, place);
  setStyle(viewport, TOASTS_INSET, `${inset}px`);
  setStyle(viewport, TOASTS_WIDTH, `${across}px`);
  for (const el of doc.querySelectorAll(`[${TOASTS_UNDER}]`)) if (el !== under) el.removeAttribute(TOASTS_UNDER);
  if (under) setMark(under, TOASTS_UNDER, "");
  const right = width - TOAST_MARGIN - inset;
  setMark(viewport, TOASTS_CORNER, toastCorner(height, { left: right - across, right }, tall, focusBox(viewport)));
  const room = tall + 2 * TOAST_MARGIN;
  setStyle(doc.documentElement, TOASTS_ROOM, tall > 0 ? `${room}px` : null);
  // A dialog stands in the window's middle; it rises only as far as it must.
  const lift = under && !under.hasAttribute("data-side") ? Math.max(0, (height + under.offsetHeight) / 2 - (height - room)) : 0;
  setStyle(doc.documentElement, TOASTS_LIFT, lift > 0 ? `${Math.ceil(lift)}px` : null);
  return overlay;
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
    const overlay = placeToasts(viewport);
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
  // Focus moving, and what holds it scrolling, may bring it where the toasts stand.
  doc.addEventListener("focusin", soon);
  doc.addEventListener("focusout", soon);
  doc.addEventListener("scroll", soon, { capture: true, passive: true });
  return () => {
    if (frame) win?.cancelAnimationFrame(frame);
    portals.disconnect();
    marks.disconnect();
    sizes?.disconnect();
    win?.removeEventListener("resize", soon);
    doc.removeEventListener("focusin", soon);
    doc.removeEventListener("focusout", soon);
    doc.removeEventListener("scroll", soon, { capture: true });
    for (const el of doc.querySelectorAll(`[${TOASTS_UNDER}]`)) el.removeAttribute(TOASTS_UNDER);
    setStyle(doc.documentElement, TOASTS_ROOM, null);
    setStyle(doc.documentElement, TOASTS_LIFT, null);
  };
}
