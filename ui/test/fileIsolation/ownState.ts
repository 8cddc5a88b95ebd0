import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

// The files of this folder run these cases, each under its own mock of owner.ts. Whichever runs
// second in a shared context sees the other's mock through ownerSeen.ts, and what the other left
// behind, unless every file starts as it would alone.
export function ownStateCases(file: string, ownerSeen: () => string) {
  describe(`${file}: a file as it would run alone`, () => {
    let found: Record<string, unknown> = {};
    // Looked at before any case and left behind after all, so the cases may run in any order.
    beforeAll(() => {
      found = {
        fakeTimers: vi.isFakeTimers(),
        stubbedGlobal: "leftBy" in globalThis,
        localStorage: localStorage.length,
        sessionStorage: sessionStorage.length,
        bodyChildren: document.body.childElementCount,
        rootAttributes: document.documentElement.attributes.length,
      };
    });
    afterAll(() => {
      vi.useFakeTimers();
      vi.stubGlobal("leftBy", file);
      localStorage.setItem("leftBy", file);
      sessionStorage.setItem("leftBy", file);
      document.body.append(document.createElement("div"));
      document.documentElement.dataset.leftBy = file;
    });

    it("sees its own mock through a module evaluated under it", () => {
      expect(ownerSeen()).toBe(file);
    });

    it("starts with nothing another file left", () => {
      expect(found).toEqual({
        fakeTimers: false,
        stubbedGlobal: false,
        localStorage: 0,
        sessionStorage: 0,
        bodyChildren: 0,
        rootAttributes: 0,
      });
    });
  });
}
