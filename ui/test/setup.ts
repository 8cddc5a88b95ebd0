import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { entryDrafts } from "../src/design/useEntryField";
import { remembered } from "../src/state/reads";

// Date logic is tested in a zone with clock changes (UTC has none), whichever way the tests start.
process.env.TZ = "Europe/Berlin";

// A wait for what the page shows next (findBy*, waitFor) only stops one for what never comes. The
// library's own second is the page's pace on a quiet machine: on two cores busy with builds, the
// closing dialog, shown half a second after the close by the page's own timer, came after it.
configure({ asyncUtilTimeout: 10_000 });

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
