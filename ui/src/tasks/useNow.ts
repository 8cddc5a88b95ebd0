import { useEffect, useState } from "react";

/**
 * The clock in seconds; renews just after each whole second (plus `offsetMs`) while running, else
 * reads the time at each render. Clocks with the same offset turn in the same frame, wherever they
 * mounted; the window's software painting repaints the box around everything that changed in a
 * frame, so a clock far from the others (the sidebar's) takes an offset of its own.
 */
export function useNow(running: boolean, offsetMs = 0): number {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!running) return;
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      timer = setTimeout(
        () => {
          setTick((n) => n + 1);
          schedule();
        },
        1000 - ((((Date.now() - offsetMs) % 1000) + 1000) % 1000),
      );
    };
    schedule();
    return () => clearTimeout(timer);
  }, [running, offsetMs]);
  return Date.now() / 1000;
}
