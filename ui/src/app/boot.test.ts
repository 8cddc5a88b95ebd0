// The page's start in the desktop shell: the first listing leaves before React and the views are
// loaded, so that its answer travels while they set themselves up.
import { afterEach, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../../test/fakeHost";

const loaded: string[] = [];
vi.mock("react", async (original) => {
  loaded.push("react");
  return original();
});
// The page is not drawn here: only the order of the start counts.
const render = vi.fn();
vi.mock("react-dom/client", () => ({ createRoot: () => ({ render }) }));

afterEach(() => {
  removeFakeHost();
  document.body.innerHTML = "";
});

it("asks for the first listing once, before React is loaded, and the store's first listing takes it", async () => {
  document.body.innerHTML = '<div id="root"></div>';
  const host = installFakeHost();
  const loadedAtListing: string[][] = [];
  host.answer("plan_list_tasks", () => {
    loadedAtListing.push([...loaded]);
    return { ok: [] };
  });

  await import("../main");
  expect(loadedAtListing).toEqual([[]]);
  expect(loaded).toContain("react");
  expect(render).toHaveBeenCalledTimes(1);

  const { takeFirstListing } = await import("../state/firstListing");
  const another = vi.fn();
  await expect(takeFirstListing(another)).resolves.toEqual([]);
  expect(another).not.toHaveBeenCalled();
  expect(host.posted.filter((p) => p.cmd === "plan_list_tasks")).toHaveLength(1);
});
