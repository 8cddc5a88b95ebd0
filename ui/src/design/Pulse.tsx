import { useEffect, useRef } from "react";

const STEP_MS = 200;
const STEPS = 8;

/** The ring's step (0 to 7) at `ms` on the wall clock, for a ring whose steps fall `phaseMs` after each fifth of a second. */
export function pulseStep(ms: number, phaseMs: number): number {
  const cycle = STEP_MS * STEPS;
  return Math.floor(((((ms - phaseMs) % cycle) + cycle) % cycle) / STEP_MS);
}

/**
 * The running dot, whose ring grows and fades (page.css) in steps set here. The window's software
 * painting repaints the box around everything that changed in a frame, so two rings far apart that
 * step in the same frame repaint all that lies between them: each ring steps at a phase of the wall
 * clock given by `phaseMs`, wherever and whenever it started.
 */
export function Pulse({ phaseMs = 50 }: { phaseMs?: number }) {
  const dot = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const element = dot.current;
    if (!element) return undefined;
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const now = Date.now();
      element.style.setProperty("--pulse-step", String(pulseStep(now, phaseMs)));
      timer = setTimeout(step, STEP_MS - ((((now - phaseMs) % STEP_MS) + STEP_MS) % STEP_MS));
    };
    step();
    return () => clearTimeout(timer);
  }, [phaseMs]);
  return <span ref={dot} className="pulse" aria-hidden="true" />;
}
