import { useState } from "react";
import { joinClasses } from "../design";
import { timerBarValue } from "./vocabulary";

export interface TimerBarProps {
  tracked: number;
  estimateSeconds: number;
  className?: string;
  "aria-label"?: string;
  "aria-hidden"?: boolean;
}

/** Whether a bar going from `from` to `to` moved by the running clock's one step alone. */
export function clockStep(from: number, to: number, estimateSeconds: number): boolean {
  const step = estimateSeconds / 600;
  return to > from && to - from <= step * 1.000001;
}

/**
 * A timer's bar against the estimate. Its fill changes width with a transition, except for the
 * running clock's own steps of about a pixel: each would be a transition painted frame by frame
 * in the window, several times a minute, for a change nobody could see.
 */
export function TimerBar({ tracked, estimateSeconds, className, ...aria }: TimerBarProps) {
  const value = timerBarValue(tracked, estimateSeconds);
  const [shown, setShown] = useState({ value, stepped: false });
  // Set while rendering: React renders again at once with it, before anything is shown.
  if (shown.value !== value) setShown({ value, stepped: clockStep(shown.value, value, estimateSeconds) });
  return (
    <progress
      className={joinClasses("timer-bar", className, shown.stepped && "stepped")}
      max={estimateSeconds}
      value={value}
      {...aria}
    />
  );
}
