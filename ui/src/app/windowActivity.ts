// Marks the document while the window is in the background, so that endless motion can stand still
// there: the engine paints in software, and every frame of a looping animation is a repaint.

import { INACTIVE_ATTRIBUTE } from "../design";

/** Keeps the attribute on `root` while the window is unfocused or hidden; answers the undo. */
export function followWindowActivity(root: HTMLElement = document.documentElement): () => void {
  const set = (inactive: boolean) => root.toggleAttribute(INACTIVE_ATTRIBUTE, inactive);
  const blur = () => set(true);
  const focus = () => set(document.hidden);
  const visibility = () => set(document.hidden || !document.hasFocus());
  window.addEventListener("blur", blur);
  window.addEventListener("focus", focus);
  document.addEventListener("visibilitychange", visibility);
  visibility();
  return () => {
    window.removeEventListener("blur", blur);
    window.removeEventListener("focus", focus);
    document.removeEventListener("visibilitychange", visibility);
    root.removeAttribute(INACTIVE_ATTRIBUTE);
  };
}
