import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { entryDrafts } from "../src/design/useEntryField";
import { remembered } from "../src/state/reads";

// Date logic is tested in a zone with clock changes (UTC has none), whichever way the tests start.
process.env.TZ = "Europe/Berlin";

// jsdom lays nothing out and has no scrolling into view, which the page asks for as focus moves
// on after a key (the suites of plain logic run without a document).
if (typeof Element !== "undefined") Element.prototype.scrollIntoView = () => {};

afterEach(() => {
  cleanup();
  // The entry fields' drafts outlive their fields, and what a view showed last outlives the view:
  // both would outlive a test.
  for (const key of entryDrafts.keys()) entryDrafts.set(key, undefined);
  remembered.clear();
});
