import { useEffect, useRef } from "react";
import { BEAT_MS, onWallClock } from "./wallClock";

const STEPS = 8;

/** Set on the root while the window is in the background (the shell keeps it); motion stands still. */
export const INACTIVE_ATTRIBUTE = "data-window-inactive";
const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

const motionQuery = () => (typeof window.matchMedia === "function" ? window.matchMedia(REDUCED_MOTION) : undefined);

/** The ring's step (0 to 7) at `ms` on the wall clock. */
export function pulseStep(ms: number): number {
  return Math.floor((ms % (BEAT_MS * STEPS)) / BEAT_MS);
}

/**
 * The running dot, whose ring grows and fades (page.css) in steps set on the wall clock's beat, so
 * that its steps and the clocks' turns share frames. In a window in the background, or with less
 * motion asked for, it stands still and does not listen.
 */
export function Pulse() {
  const dot = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const element = dot.current;
    if (!element) return undefined;
    const root = document.documentElement;
    const motion = motionQuery();
    let stop: (() => void) | undefined;
    const show = (ms: number) => element.style.setProperty("--pulse-step", String(pulseStep(ms)));
    const follow = () => {
      const still = root.hasAttribute(INACTIVE_ATTRIBUTE) || motion?.matches === true;
      if (still) {
        stop?.();
        stop = undefined;
      } else if (!stop) {
        show(Date.now());
        stop = onWallClock("beat", show);
      }
    };
    const observer = new MutationObserver(follow);
    observer.observe(root, { attributes: true, attributeFilter: [INACTIVE_ATTRIBUTE] });
    motion?.addEventListener("change", follow);
    follow();
    return () => {
      stop?.();
      observer.disconnect();
      motion?.removeEventListener("change", follow);
    };
  }, []);
  return <span ref={dot} className="pulse" aria-hidden="true" />;
}
