// The field going away with the user's text unsaved: a field kept by key saves it then, and shows it
// again, marked, when it comes back before that; a field without a key keeps nothing.
import { StrictMode } from "react";
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createDraftStore } from "./drafts";
import { useValueField, type ValueFieldOptions } from "./useValueField";
import type { SaveValue, ValueDraft } from "./valueDraft";

const failing = () => vi.fn<SaveValue>(() => Promise.reject("database is locked"));

function mount(options: ValueFieldOptions, strict = false) {
  return renderHook(() => useValueField(options), { wrapper: strict ? StrictMode : undefined });
}

describe("a value field that goes away", () => {
  it("with a failed save: shown again, marked; closed, sent again", async () => {
    const drafts = createDraftStore<ValueDraft>();
    const save = failing();
    const first = mount({ value: "", save, drafts, draftKey: "1:notes" });
    act(() => first.result.current.change("Ring at 4"));
    await act(async () => first.result.current.commit());
    expect(first.result.current).toMatchObject({ text: "Ring at 4", failed: true });
    first.unmount();
    await act(async () => {});
    expect(save.mock.calls).toEqual([["Ring at 4"], ["Ring at 4"]]);
    // Unmounted and mounted anew in one commit, as StrictMode does with every field: nothing goes out.
    const again = mount({ value: "", save, drafts, draftKey: "1:notes" }, true);
    await act(async () => {});
    expect(save).toHaveBeenCalledTimes(2);
    expect(again.result.current).toMatchObject({ text: "Ring at 4", failed: true });
    again.unmount();
    await act(async () => {});
    expect(save).toHaveBeenCalledTimes(3);
  });

  it("without a key: its typing goes with it", async () => {
    const save = failing();
    const field = mount({ value: "09:00", save });
    act(() => field.result.current.change("08:30"));
    field.unmount();
    await act(async () => {});
    expect(save).not.toHaveBeenCalled();
  });
});
