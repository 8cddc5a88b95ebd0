import { useEffect, useRef } from "react";

const STEP_MS = 200;
const STEPS = 8;

/** Set on the root while the window is in the background (the shell keeps it); motion stands still. */
export const INACTIVE_ATTRIBUTE = "data-window-inactive";
const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

const motionQuery = () => (typeof window.matchMedia === "function" ? window.matchMedia(REDUCED_MOTION) : undefined);

/** The ring's step (0 to 7) at `ms` on the wall clock, for a ring whose steps fall `phaseMs` after each fifth of a second. */
export function pulseStep(ms: number, phaseMs: number): number {
  const cycle = STEP_MS * STEPS;
  return Math.floor(((((ms - phaseMs) % cycle) + cycle) % cycle) / STEP_MS);
}

/**
 * The running dot, whose ring grows and fades (page.css) in steps set here. The window's software
 * painting repaints the box around everything that changed in a frame, so two rings far apart that
 * step in the same frame repaint all that lies between them: each ring steps at a phase of the wall
 * clock given by `phaseMs`, wherever and whenever it started. In a window in the background, or with
 * less motion asked for, it stands still and no timer runs.
 */
export function Pulse({ phaseMs = 50 }: { phaseMs?: number }) {
  const dot = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const element = dot.current;
    if (!element) return undefined;
    const root = document.documentElement;
    const motion = motionQuery();
    let timer: ReturnType<typeof setTimeout> | undefined;
    // While the ring stands still (style rules show it so) no timer runs; a change of either
    // condition starts the steps again.
    const step = () => {
      timer = undefined;
      if (root.hasAttribute(INACTIVE_ATTRIBUTE) || motion?.matches) return;
      const now = Date.now();
      element.style.setProperty("--pulse-step", String(pulseStep(now, phaseMs)));
      timer = setTimeout(step, STEP_MS - ((((now - phaseMs) % STEP_MS) + STEP_MS) % STEP_MS));
    };
    const resume = () => {
      if (timer === undefined) step();
    };
    const observer = new MutationObserver(resume);
    observer.observe(root, { attributes: true, attributeFilter: [INACTIVE_ATTRIBUTE] });
    motion?.addEventListener("change", resume);
    step();
    return () => {
      clearTimeout(timer);
      observer.disconnect();
      motion?.removeEventListener("change", resume);
    };
  }, [phaseMs]);
  return <span ref={dot} className="pulse" aria-hidden="true" />;
}
