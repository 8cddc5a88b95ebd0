import { describe, expect, it, vi } from "vitest";

// The files of this folder run these cases, each under its own mock of owner.ts. Whichever runs
// second in a shared context sees the other's mock through ownerSeen.ts, and what the other left
// behind, unless every file starts as it would alone.
export function ownStateCases(file: string, ownerSeen: () => string) {
  describe(`${file}: a file as it would run alone`, () => {
    it("sees its own mock through a module evaluated under it", () => {
      expect(ownerSeen()).toBe(file);
    });

    it("starts with nothing another file left", () => {
      expect(vi.isFakeTimers()).toBe(false);
      expect("leftBy" in globalThis).toBe(false);
      expect(localStorage.length).toBe(0);
      expect(sessionStorage.length).toBe(0);
      expect(document.body.childElementCount).toBe(0);
      expect(document.documentElement.attributes.length).toBe(0);
    });

    it("leaves things behind", () => {
      vi.useFakeTimers();
      vi.stubGlobal("leftBy", file);
      localStorage.setItem("leftBy", file);
      sessionStorage.setItem("leftBy", file);
      document.body.append(document.createElement("div"));
      document.documentElement.dataset.leftBy = file;
    });
  });
}
