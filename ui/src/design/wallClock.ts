import { flushSync } from "react-dom";

/** The wall clock's beat: what moves on its own (the pulse) steps on it, clocks on every fifth one. */
export const BEAT_MS = 200;
const SECOND_MS = 1000;

export type WallClockListener = (ms: number) => void;

const beats = new Set<WallClockListener>();
const seconds = new Set<WallClockListener>();
let timer: ReturnType<typeof setTimeout> | undefined;
let lastSecond = 0;

function arm() {
  clearTimeout(timer);
  const period = beats.size > 0 ? BEAT_MS : SECOND_MS;
  timer = setTimeout(fire, period - (Date.now() % period));
}

// Everything that moves on the page changes in one task and so in one frame: the window's software
// painting pays a fixed cost for every frame, far more than for the area a frame repaints, and keeps
// drawing for a while after each. React's updates are committed inside the task for the same reason.
function fire() {
  timer = undefined;
  const now = Date.now();
  const second = Math.floor(now / SECOND_MS);
  const turned = second !== lastSecond;
  lastSecond = second;
  flushSync(() => {
    for (const listener of beats) listener(now);
    if (turned) for (const listener of seconds) listener(now);
  });
  if (timer === undefined && (beats.size > 0 || seconds.size > 0)) arm();
}

/**
 * Calls `listener` on each beat (`every` "beat") or just after each whole second (`every` "second")
 * of the wall clock; every listener is called in the same task, with the time it was called at.
 * Answers the function that stops it.
 */
export function onWallClock(every: "beat" | "second", listener: WallClockListener): () => void {
  const set = every === "beat" ? beats : seconds;
  // The same function may listen twice; each call stops its own.
  const entry: WallClockListener = (ms) => listener(ms);
  if (beats.size === 0 && seconds.size === 0) lastSecond = Math.floor(Date.now() / SECOND_MS);
  set.add(entry);
  // The first listener starts the clock; the first beat listener needs the shorter period from now on.
  if (timer === undefined || (every === "beat" && beats.size === 1)) arm();
  return () => {
    if (!set.delete(entry)) return;
    if (beats.size === 0 && seconds.size === 0) {
      clearTimeout(timer);
      timer = undefined;
    }
  };
}
