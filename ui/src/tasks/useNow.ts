import { useEffect, useState } from "react";

/** The clock in seconds; renews every second while running, else reads the time at each render. */
export function useNow(running: boolean): number {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setTick((n) => n + 1), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return Date.now() / 1000;
}
