// Reads a view makes of its own, outside the task list: answers that arrive too late are dropped.
import { useEffect, useRef, useState } from "react";

/**
 * Hands a read's answer, or its failure, on only while the read is current. The returned function
 * (an effect's cleanup) makes it stale: an answer overtaken by a newer read, or one that arrives
 * after its view went away, is dropped.
 */
export function whenCurrent<T>(
  read: Promise<T>,
  onAnswer: (answer: T) => void,
  onFailure: (error: unknown) => void,
): () => void {
  let current = true;
  read.then(
    (answer) => current && onAnswer(answer),
    (error) => current && onFailure(error),
  );
  return () => {
    current = false;
  };
}

// What each view showed last, by the key it was remembered under.
export const remembered = new Map<unknown, unknown>();

/**
 * State that outlives its view: a view shown again starts from what it showed last under `key`
 * (`initial` the first time). Its reads then answer again a moment later, mostly with the same;
 * starting empty would paint the whole view twice, empty first, on every visit.
 */
export function useRemembered<T>(key: unknown, initial: T) {
  const [value, setValue] = useState<T>(() => (remembered.has(key) ? (remembered.get(key) as T) : initial));
  useEffect(() => {
    if (value !== undefined) remembered.set(key, value);
  }, [key, value]);
  return [value, setValue] as const;
}

/**
 * Reads once when the caller mounts: undefined until the read settles (or what the last view with
 * this read showed), then its answer, or fallback when it failed (background reads fail silently).
 * The setter lets later answers replace it. `read` is what the answer is remembered under, so it is
 * a function defined once (a command of the client), not one made anew at each mount.
 */
export function useReadOnce<T>(read: () => Promise<T>, fallback: T) {
  const [value, setValue] = useRemembered<T | undefined>(read, undefined);
  // The first read and fallback are the ones that count; later renders pass new closures.
  const first = useRef({ read, fallback });
  useEffect(() => {
    const { read: readNow, fallback: instead } = first.current;
    return whenCurrent(readNow(), setValue, () => setValue(instead));
  }, []);
  return [value, setValue] as const;
}
