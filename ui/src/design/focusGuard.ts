// A control that is disabled or removed while it holds focus drops focus to the document's body
// (or, in WebKit, leaves it on the overlay around it), and the next Tab starts over from the
// window's first control: a suggestion disabled while its question is asked, Next at the current
// week, a row's button gone with its row, a chip that cleared what it offered. Focus goes on
// instead where the user can go on: the control the view names for the group the control stood in
// (the prompt, the answer), else the control the page puts in its place (see focusReturn), else
// the control now standing where it stood in the nearest group that still holds one (see
// focusSpot), and only when none is left the nearest container around it that takes focus. It
// goes there as the last press says (see moveFocus): after a click the page and the sheet stay
// where they are under the pointer.
import { overlaySelector } from "./overPage";
import { pagePlace } from "./focusReturn";
import { moveFocus } from "./focusMove";
import { inPlace, spotAfter, spotBefore, type Spot } from "./focusSpot";

/** On the element around a group of controls: focus lost in it goes on to its GO_ON control. */
export const GO_ON_SCOPE = "data-go-on-scope";
/** On the control that focus lost in its group goes on to. */
export const GO_ON = "data-go-on";

/** The props that make an element a group whose lost focus goes on to its named control. */
export const goOnScope = { [GO_ON_SCOPE]: "" } as const;
/** The props that name the control focus goes on to; none when `named` is false. */
export const goOn = (named = true) => (named ? ({ [GO_ON]: "" } as const) : {});

/** The elements that may take focus by themselves. */
export const CONTROL = "button, [href], input, select, textarea, summary, [tabindex]";

/** Whether `el` can hold focus now: in the document, enabled, not inert and shown. */
export function takesFocus(el: HTMLElement): boolean {
  return (
    el.isConnected &&
    !(el as HTMLButtonElement).disabled &&
    el.closest("[inert]") === null &&
    (el.checkVisibility?.() ?? el.closest("[hidden]") === null)
  );
}

/** The controls inside `group` that take focus by Tab now, but for `held`. */
const controlsIn = (group: HTMLElement, held: HTMLElement) =>
  [...group.querySelectorAll<HTMLElement>(CONTROL)].filter((el) => el !== held && el.tabIndex >= 0 && takesFocus(el));

/** The elements around `el`, innermost first, short of the body. */
function around(el: HTMLElement): HTMLElement[] {
  const chain: HTMLElement[] = [];
  for (let node = el.parentElement; node && node !== el.ownerDocument.body; node = node.parentElement) chain.push(node);
  return chain;
}

/**
 * Where focus lost from `held` goes on, given the elements that stood around it and the spot where
 * it stood; null to leave it where it fell (all it stood in is gone, or nothing there takes focus).
 */
export function goOnFrom(held: HTMLElement, chain: readonly HTMLElement[], at: Spot | null): HTMLElement | null {
  const overlay = [held, ...chain].find((el) => el.matches(overlaySelector));
  // An overlay that closed with the control gives focus back itself (see Overlay).
  if (overlay && !overlay.isConnected) return null;
  const standing = chain.filter((el) => el.isConnected);
  if (standing.length === 0) return null;
  const scope = standing.find((el) => el.hasAttribute(GO_ON_SCOPE));
  // Its own, not one of a group inside it.
  const named = scope
    ? [...scope.querySelectorAll<HTMLElement>(`[${GO_ON}]`)].find((el) => el.closest(`[${GO_ON_SCOPE}]`) === scope && takesFocus(el))
    : undefined;
  if (named) return named;
  // The page's own controls: what stands in the place of one removed.
  const placed = overlay ? null : pagePlace();
  if (placed && placed !== held && takesFocus(placed)) return placed;
  // The control now in its place, among its neighbours, else among those of the group around
  // them, out to the overlay it stood in: never the container, while a control is left.
  const groups = overlay ? standing.slice(0, standing.indexOf(overlay) + 1) : standing;
  const inItsPlace = at && groups.map((group) => inPlace(at, controlsIn(group, held))).find((el) => el !== undefined);
  if (inItsPlace) return inItsPlace;
  return standing.find((el) => el.hasAttribute("tabindex") && takesFocus(el)) ?? null;
}

/** Starts guarding focus in `doc`; returns the function that stops it. */
export function guardFocus(doc: Document = document): () => void {
  // The control the user is at, and the elements around it as it took focus: once it is removed,
  // they say where it stood.
  let held: HTMLElement | null = null;
  let chain: HTMLElement[] = [];
  // Where it stood once removed, read from the removal itself.
  let spot: Spot | null = null;
  let frame = 0;

  const take = (el: HTMLElement) => {
    held = el;
    chain = around(el);
    spot = null;
  };
  const focused = (event: FocusEvent) => {
    const el = event.target;
    if (!(el instanceof HTMLElement) || el === doc.body) return;
    // A container around the control taking focus is focus falling there, not the user going
    // there: WebKit gives a pressed button's focus to the overlay around it, and the overlay takes
    // back focus from a control removed inside it.
    if (el.tabIndex < 0 && chain.includes(el)) return;
    take(el);
  };
  // WebKit gives no focus to a pressed button: the press says where the user is, unless the
  // control kept focus where it was (an Add button beside its field).
  const pressed = (event: MouseEvent) => {
    const control = event.target instanceof Element ? event.target.closest<HTMLElement>(CONTROL) : null;
    if (control && event.button === 0 && !event.defaultPrevented) take(control);
  };

  const check = () => {
    // Asked as focus falls, before the removal's record has come to the observer.
    heard(observer.takeRecords());
    if (!held || takesFocus(held)) return;
    const active = doc.activeElement;
    const fell = active === null || active === doc.body || active === held || chain.includes(active as HTMLElement);
    if (!fell) return;
    const next = goOnFrom(held, chain, held.isConnected ? spotBefore(held) : spot);
    if (next && next !== active) moveFocus(next);
  };

  // Focus leaving for nowhere, or for a container around it, is falling: the control that held it
  // may have been removed, disabled or hidden. It goes on once the change that made it fall is
  // complete and before anything else hears of the fall: an overlay that finds focus on the body
  // takes it to itself in that turn and again at the next frame, and would otherwise win or lose
  // by the order of the frame's callbacks. This listener comes first (capture, on the document),
  // so its turn comes first.
  const left = (event: FocusEvent) => {
    const to = event.relatedTarget;
    if (!(to instanceof HTMLElement) || to.tabIndex < 0) queueMicrotask(check);
  };
  // A control can go without focus leaving it as an event tells (WebKit sends none for a control
  // removed): looked at after the frame's changes have all been made.
  function heard(records: MutationRecord[]) {
    if (records.length === 0) return;
    spot = spotAfter(spot, held, records);
    if (!frame)
      frame = requestAnimationFrame(() => {
        frame = 0;
        check();
      });
  }
  const observer = new MutationObserver(heard);
  observer.observe(doc.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["disabled", "hidden", "open"] });
  doc.addEventListener("focusin", focused);
  doc.addEventListener("focusout", left, true);
  doc.addEventListener("mousedown", pressed);
  return () => {
    observer.disconnect();
    doc.removeEventListener("focusin", focused);
    doc.removeEventListener("focusout", left, true);
    doc.removeEventListener("mousedown", pressed);
    if (frame) cancelAnimationFrame(frame);
  };
}
