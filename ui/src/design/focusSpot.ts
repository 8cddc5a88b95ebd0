// Where a control stood once it is gone (a chip that cleared what it offered, a row deleted), and
// the control now standing in that place: the user goes on from there, not from the top of the
// sheet or the page around it.

/** A point in the document: before `next` in `parent`, or at the end of `parent` when `next` is null. */
export type Spot = { parent: Node; next: Node | null };

/** The spot of an element still in the document: just before it. */
export const spotBefore = (el: Element): Spot | null => (el.parentNode ? { parent: el.parentNode, next: el } : null);

/**
 * The spot where `held` stood, read from removals: the first that took it, then each later one that
 * took the node after the spot or the parent around it. `spot` is what earlier removals said.
 */
export function spotAfter(spot: Spot | null, held: Node | null, records: readonly MutationRecord[]): Spot | null {
  for (const record of records) {
    for (const node of record.removedNodes) {
      const gone = spot ? node === spot.next || node.contains(spot.parent) : held !== null && node.contains(held);
      if (gone) spot = { parent: record.target, next: record.nextSibling };
    }
  }
  return spot;
}

/** Whether `el` stands after the spot (at or after `next`, or past the end of `parent`). */
export function standsAfter(el: Element, { parent, next }: Spot): boolean {
  if (next) return next === el || next.contains(el) || (next.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  return !parent.contains(el) && (parent.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

/** Of `controls`, in document order, the one in the spot's place: the first after it, else the last before it. */
export function inPlace(spot: Spot, controls: readonly HTMLElement[]): HTMLElement | undefined {
  return controls.find((el) => standsAfter(el, spot)) ?? controls.findLast((el) => !standsAfter(el, spot));
}
