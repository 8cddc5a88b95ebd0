import { useEffect, useRef, useState } from "react";

/**
 * Reads once when the caller mounts: undefined until the read settles, then its answer, or fallback
 * when it failed (background reads fail silently). The setter lets later answers replace it.
 */
export function useReadOnce<T>(read: () => Promise<T>, fallback: T) {
  const [value, setValue] = useState<T | undefined>(undefined);
  // The first read and fallback are the ones that count; later renders pass new closures.
  const first = useRef({ read, fallback });
  useEffect(() => {
    let gone = false;
    const { read: readNow, fallback: instead } = first.current;
    readNow().then(
      (answer) => !gone && setValue(answer),
      () => !gone && setValue(instead),
    );
    return () => {
      gone = true;
    };
  }, []);
  return [value, setValue] as const;
}
