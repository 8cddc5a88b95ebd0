import { useEffect } from "react";

// Keeps the page behind an open overlay from scrolling by wheel, touch or keys, without the overlay
// library's own lock: that one measures the page and rewrites the root's overflow and padding,
// which lays out and repaints the whole page at every open and close, and slides a drawn scroll
// bar away. Scrolling that an element of its own takes (the sheet's body, a list) still happens;
// what would reach the document is cancelled. Of the window's overflow, only whether it shows a
// scroll bar is held, as the hold found it (see holdScrollBar).

type Step = { x: number; y: number };

const SCROLL_KEYS: Record<string, Step> = {
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
  PageUp: { x: 0, y: -1 },
  PageDown: { x: 0, y: 1 },
  Home: { x: 0, y: -1 },
  End: { x: 0, y: 1 },
  " ": { x: 0, y: 1 },
};

// Controls that take these keys for themselves (caret, choice), and those that take only Space.
const TAKE_ALL =
  'textarea, select, [contenteditable=""], [contenteditable="true"], ' +
  'input:not([type="button"], [type="submit"], [type="reset"], [type="checkbox"]), [role="textbox"], ' +
  '[role="slider"], [role="spinbutton"], [role="combobox"], [role="listbox"], [role="option"], [role="menu"], ' +
  '[role="menuitem"], [role="radio"], [role="radiogroup"], [role="tab"], [role="tablist"]';
const TAKE_SPACE = 'button, a[href], input, [role="button"], [role="checkbox"], [role="switch"]';

function canScroll(element: Element, step: Step): boolean {
  const style = getComputedStyle(element);
  const scrollsY = /auto|scroll/.test(style.overflowY);
  const scrollsX = /auto|scroll/.test(style.overflowX);
  if (step.y < 0 && scrollsY && element.scrollTop > 0) return true;
  if (step.y > 0 && scrollsY && element.scrollTop + element.clientHeight < element.scrollHeight - 1) return true;
  if (step.x < 0 && scrollsX && element.scrollLeft > 0) return true;
  return step.x > 0 && scrollsX && element.scrollLeft + element.clientWidth < element.scrollWidth - 1;
}

/** Whether some element between `target` and the document can still scroll by `step`. */
export function scrollsInside(target: EventTarget | null, step: Step): boolean {
  const page = document.scrollingElement;
  for (let element = target instanceof Element ? target : null; element; element = element.parentElement) {
    if (element === page || element === document.body) return false;
    if (canScroll(element, step)) return true;
  }
  return false;
}

function sign(value: number) {
  return Math.sign(value) as -1 | 0 | 1;
}

function onWheel(event: WheelEvent) {
  if (!scrollsInside(event.target, { x: sign(event.deltaX), y: sign(event.deltaY) })) event.preventDefault();
}

// A finger's direction is only known once it moves; any element that scrolls at all takes it.
function onTouchMove(event: TouchEvent) {
  const any = [{ x: 0, y: 1 }, { x: 0, y: -1 }, { x: 1, y: 0 }, { x: -1, y: 0 }];
  if (!any.some((step) => scrollsInside(event.target, step))) event.preventDefault();
}

function onKeyDown(event: KeyboardEvent) {
  const base = SCROLL_KEYS[event.key];
  if (!base || event.ctrlKey || event.metaKey || event.altKey) return;
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest(TAKE_ALL) || (event.key === " " && target?.closest(TAKE_SPACE))) return;
  const step = event.key === " " && event.shiftKey ? { x: 0, y: -1 } : base;
  if (!scrollsInside(target, step)) event.preventDefault();
}

// A scroll that reaches the document by another way (dragging the page's scroll bar, a find in
// the page) cannot be cancelled; it is put back before it is painted.
let held = { x: 0, y: 0 };

function onScroll() {
  if (window.scrollX !== held.x || window.scrollY !== held.y) window.scrollTo(held.x, held.y);
}

let holders = 0;

// Whether the page shows a scroll bar is kept as it was when the hold began, by one attribute
// written at lock and at unlock (the base style sheet gives it an overflow): the page can grow or
// shrink behind an open overlay (a timer started in the sheet adds a card), and a bar that came or
// went would move what stands at the window's edge. The attribute goes on the body, whose overflow
// the window takes while the root's is left visible: a change of the root's own overflow has WebKit
// lay out the whole page again, which slowed every opening and closing.
const BAR_HELD = "data-scroll-bar-held";

function holdScrollBar() {
  document.body.setAttribute(BAR_HELD, window.innerWidth > document.documentElement.clientWidth ? "shown" : "none");
}

// Listened to on the way down: the sheet stops some keys (Home, End, the arrows) from going further
// up than itself, and the engine would still scroll the page by them.
const LISTEN = { capture: true, passive: false };

function lock() {
  if (holders++ > 0) return;
  held = { x: window.scrollX, y: window.scrollY };
  holdScrollBar();
  window.addEventListener("scroll", onScroll, { passive: true });
  window.addEventListener("wheel", onWheel, LISTEN);
  window.addEventListener("touchmove", onTouchMove, LISTEN);
  window.addEventListener("keydown", onKeyDown, LISTEN);
}

function unlock() {
  if (--holders > 0) return;
  window.removeEventListener("scroll", onScroll);
  window.removeEventListener("wheel", onWheel, LISTEN);
  window.removeEventListener("touchmove", onTouchMove, LISTEN);
  window.removeEventListener("keydown", onKeyDown, LISTEN);
  document.body.removeAttribute(BAR_HELD);
}

/** Holds the page still while `active`; overlays that open over one another share one lock. */
export function usePageScrollLock(active: boolean) {
  useEffect(() => {
    if (!active) return undefined;
    lock();
    return unlock;
  }, [active]);
}
