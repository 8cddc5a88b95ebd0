// A subscription kept for as long as its component lives: it ends exactly once, also when the
// component goes before the subscription is made, and one that cannot be made breaks nothing.
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useSubscription } from "./useSubscription";

function pending() {
  let settle: { made: () => void; refused: () => void } | undefined;
  const unsubscribe = vi.fn();
  const subscribe = vi.fn(
    () =>
      new Promise<() => unknown>((resolve, reject) => {
        settle = { made: () => resolve(unsubscribe), refused: () => reject(new Error("no bridge")) };
      }),
  );
  return { subscribe, unsubscribe, settle: () => settle! };
}

describe("useSubscription", () => {
  it.each([
    { name: "made, then the component goes", madeFirst: true },
    { name: "the component goes before it is made", madeFirst: false },
  ])("ends once: $name", async ({ madeFirst }) => {
    const { subscribe, unsubscribe, settle } = pending();
    const { unmount } = renderHook(() => useSubscription(subscribe));
    if (madeFirst) await act(async () => settle().made());
    expect(unsubscribe).not.toHaveBeenCalled();
    unmount();
    if (!madeFirst) await act(async () => settle().made());
    expect(subscribe).toHaveBeenCalledTimes(1);
    expect(unsubscribe).toHaveBeenCalledTimes(1);
  });

  it("a subscription that cannot be made is left, and ending the component ends nothing", async () => {
    const { subscribe, unsubscribe, settle } = pending();
    const { unmount } = renderHook(() => useSubscription(subscribe));
    await act(async () => settle().refused());
    unmount();
    expect(unsubscribe).not.toHaveBeenCalled();
  });

  it("a new subscribe ends the old subscription first", async () => {
    const first = pending();
    const second = pending();
    const { rerender } = renderHook(({ subscribe }) => useSubscription(subscribe), { initialProps: { subscribe: first.subscribe } });
    await act(async () => first.settle().made());
    rerender({ subscribe: second.subscribe });
    expect(first.unsubscribe).toHaveBeenCalledTimes(1);
    expect(second.subscribe).toHaveBeenCalledTimes(1);
  });
});
