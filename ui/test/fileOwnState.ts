import { afterAll, vi } from "vitest";

// With one worker the vm pool runs every file in one context, one after another. A file starts as it
// would alone: the page's modules are evaluated anew before its own imports (a module one file
// imported while its vi.mock stood would otherwise serve the next file as it was then; the runner
// keeps the mocks themselves apart by file), and what a file leaves in the shared globals is undone.
vi.resetModules();

afterAll(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  // A file in the node environment has no page.
  if (typeof document === "undefined") return;
  localStorage.clear();
  sessionStorage.clear();
  document.body.replaceChildren();
  for (const { name } of [...document.documentElement.attributes]) document.documentElement.removeAttribute(name);
});
