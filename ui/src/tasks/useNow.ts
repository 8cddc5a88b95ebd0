import { useEffect, useState } from "react";
import { onWallClock } from "../design";

/**
 * The clock in seconds; renews just after each whole second while running, else reads the time at
 * each render. Every clock on the page turns in the same frame, wherever and whenever it mounted.
 */
export function useNow(running: boolean): number {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!running) return undefined;
    return onWallClock("second", () => setTick((n) => n + 1));
  }, [running]);
  return Date.now() / 1000;
}
