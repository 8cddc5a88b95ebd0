import { useEffect } from "react";

/**
 * Keeps a subscription for as long as the component lives. `subscribe` resolves to the way to end
 * it: a component gone before that ends it at once, and one that fails is left, the page working
 * on without it. A new `subscribe` (keep it stable with useCallback) ends the old one first.
 */
export function useSubscription(subscribe: () => Promise<() => unknown>) {
  useEffect(() => {
    let gone = false;
    let stop: (() => unknown) | undefined;
    const end = (unsubscribe: () => unknown) => void Promise.resolve(unsubscribe()).catch(() => undefined);
    subscribe().then(
      (unsubscribe) => {
        if (gone) end(unsubscribe);
        else stop = unsubscribe;
      },
      () => undefined,
    );
    return () => {
      gone = true;
      if (stop) end(stop);
    };
  }, [subscribe]);
}
