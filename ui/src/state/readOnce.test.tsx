import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useReadOnce } from "./reads";

// A read whose answers the test hands out one at a time.
function pendingRead<T>() {
  const answers: ((value: T) => void)[] = [];
  const read = () => new Promise<T>((resolve) => answers.push(resolve));
  return { read, answer: (value: T) => answers.shift()!(value) };
}

describe("useReadOnce across visits", () => {
  it("starts from what the last view showed, then takes the new answer", async () => {
    const { read, answer } = pendingRead<string[]>();
    const first = renderHook(() => useReadOnce(read, []));
    expect(first.result.current[0]).toBeUndefined();
    await act(async () => answer(["a"]));
    expect(first.result.current[0]).toEqual(["a"]);
    // A later value the view set itself counts too, functional updates included.
    act(() => first.result.current[1]((list) => [...(list ?? []), "b"]));
    first.unmount();

    const again = renderHook(() => useReadOnce(read, []));
    expect(again.result.current[0]).toEqual(["a", "b"]);
    await act(async () => answer(["c"]));
    await waitFor(() => expect(again.result.current[0]).toEqual(["c"]));
  });

  it("keeps each read's answer to itself", async () => {
    const one = pendingRead<string>();
    const other = pendingRead<string>();
    const shown = renderHook(() => useReadOnce(one.read, ""));
    await act(async () => one.answer("one's"));
    shown.unmount();
    expect(renderHook(() => useReadOnce(other.read, "")).result.current[0]).toBeUndefined();
    expect(renderHook(() => useReadOnce(one.read, "")).result.current[0]).toBe("one's");
  });
});
