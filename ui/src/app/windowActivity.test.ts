import { afterEach, describe, expect, it, vi } from "vitest";
import { INACTIVE_ATTRIBUTE } from "../design";
import { followWindowActivity } from "./windowActivity";

describe("the window's activity mark", () => {
  afterEach(() => vi.restoreAllMocks());

  it("follows focus and visibility, and goes with the undo", () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(false);
    const root = document.documentElement;
    const stop = followWindowActivity();
    const steps: [string, () => void, boolean][] = [
      ["focused at the start", () => {}, false],
      ["the window loses focus", () => window.dispatchEvent(new Event("blur")), true],
      ["it gets focus back", () => window.dispatchEvent(new Event("focus")), false],
      [
        "it is hidden",
        () => {
          hidden.mockReturnValue(true);
          document.dispatchEvent(new Event("visibilitychange"));
        },
        true,
      ],
      ["focus while still hidden", () => window.dispatchEvent(new Event("focus")), true],
      [
        "shown again",
        () => {
          hidden.mockReturnValue(false);
          document.dispatchEvent(new Event("visibilitychange"));
        },
        false,
      ],
    ];
    for (const [name, act, inactive] of steps) {
      act();
      expect(root.hasAttribute(INACTIVE_ATTRIBUTE), name).toBe(inactive);
    }
    window.dispatchEvent(new Event("blur"));
    stop();
    expect(root.hasAttribute(INACTIVE_ATTRIBUTE)).toBe(false);
    window.dispatchEvent(new Event("blur"));
    expect(root.hasAttribute(INACTIVE_ATTRIBUTE)).toBe(false);
  });

  it("starts marked in a window without focus", () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    const stop = followWindowActivity();
    expect(document.documentElement.hasAttribute(INACTIVE_ATTRIBUTE)).toBe(true);
    stop();
  });
});
