import { useEffect, useRef } from "react";

// The ring's cycle in page.css: 1.6 s in eight steps.
const STEP_MS = 200;

/** Moves an endless stepped animation so that its steps fall `phaseMs` after each step of the wall clock. */
function alignSteps(animation: Animation, phaseMs: number) {
  const now = document.timeline?.currentTime;
  if (typeof now !== "number") return;
  const into = (((performance.timeOrigin + now - phaseMs) % STEP_MS) + STEP_MS) % STEP_MS;
  animation.startTime = now - into;
}

/**
 * The running dot, whose ring grows and fades (page.css). The window's software painting repaints
 * the box around everything that changed in a frame, so two rings far apart that step in the same
 * frame repaint all that lies between them: each ring steps at a phase of the wall clock given by
 * `phaseMs`, wherever and whenever it started (the ring starts again when the window is active
 * again).
 */
export function Pulse({ phaseMs = 50 }: { phaseMs?: number }) {
  const dot = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const element = dot.current;
    if (!element) return undefined;
    const align = () => {
      // Engines without Web Animations keep the ring as the style sheet starts it.
      for (const animation of document.getAnimations?.() ?? []) {
        if ((animation.effect as KeyframeEffect | null)?.target === element) alignSteps(animation, phaseMs);
      }
    };
    align();
    element.addEventListener("animationstart", align);
    return () => element.removeEventListener("animationstart", align);
  }, [phaseMs]);
  return <span ref={dot} className="pulse" aria-hidden="true" />;
}
