// Which of the tasks' unsaved field texts a listing sends again, and which a deleted task takes along.
import { describe, expect, it, vi } from "vitest";
import { createDraftStore, type SaveValue, type ValueDraft } from "../design";
import { taskRecord } from "../../test/taskRecord.mjs";
import { dropTaskDrafts, fieldDraftKey, saveDraftsOfClosedFields, unsavedFields } from "./fieldDrafts";

function drafts() {
  const store = createDraftStore<ValueDraft>();
  const saves = new Map<string, ReturnType<typeof vi.fn<SaveValue>>>();
  for (const key of [fieldDraftKey(1, "notes"), fieldDraftKey(1, "title"), fieldDraftKey(12, "notes"), fieldDraftKey(2, "due_at")]) {
    const save = vi.fn<SaveValue>(() => new Promise(() => {}));
    saves.set(key, save);
    store.set(key, { text: `typed for ${key}`, base: "", failed: true, again: false, save });
  }
  return { store, saves };
}

describe("the tasks' field drafts", () => {
  it("a listing sends those of listed tasks whose field is not shown, once, and leaves the rest", () => {
    const { store, saves } = drafts();
    // The sheet of task 1 shows its title.
    store.subscribe(fieldDraftKey(1, "title"), () => {});
    const listed = [taskRecord(1), taskRecord(2)];
    saveDraftsOfClosedFields(store, listed);
    saveDraftsOfClosedFields(store, listed);
    const sent = [...saves].filter(([, save]) => save.mock.calls.length > 0).map(([key, save]) => [key, save.mock.calls]);
    expect(sent).toEqual([
      ["1:notes", [["typed for 1:notes"]]],
      ["2:due_at", [["typed for 2:due_at"]]],
    ]);
    expect(store.keys()).toHaveLength(4);
  });

  it("a deleted task takes its drafts along, and no other task's", () => {
    const { store } = drafts();
    dropTaskDrafts(store, 1);
    expect(store.keys()).toEqual(["12:notes", "2:due_at"]);
  });

  it("names what is not stored by task and field: a failed date in words, parts typed as parts", () => {
    const store = createDraftStore<ValueDraft>();
    const save = vi.fn<SaveValue>();
    store.set(fieldDraftKey(1, "due_at"), { text: "2026-12-24", base: "", failed: true, again: false, save });
    store.set(fieldDraftKey(2, "due_at"), { text: "", base: "", failed: false, partial: true, again: false, save });
    const tasks = [taskRecord(1, { title: "Buy stamps" }), taskRecord(2, { title: "Post the forms" })];
    expect(unsavedFields(store, tasks)).toEqual([
      { task: "Buy stamps", field: "Due", text: "Dec 24, 2026", refused: undefined, partial: undefined },
      { task: "Post the forms", field: "Due", text: "", refused: undefined, partial: true },
    ]);
  });

  it.each<[string, { owner?: string; listed?: string; refusedNow?: boolean }, string]>([
    ["a listed task by its title as listed now", { owner: "Call the bank", listed: "Call the bank at 9" }, "Call the bank at 9"],
    ["a task no longer listed by the title its field showed", { owner: "Call the bank" }, "Call the bank"],
    ["a text refused as the store was flushed, gone from it, likewise", { owner: "Call the bank", refusedNow: true }, "Call the bank"],
    ["a task neither listed nor named", {}, "A task"],
  ])("names %s", (_name, { owner, listed, refusedNow }, named) => {
    const store = createDraftStore<ValueDraft>();
    const key = fieldDraftKey(1, "notes");
    const refusals = refusedNow ? [{ key, text: "Ask for Ada", message: "That task no longer exists.", owner }] : [];
    if (!refusedNow) store.set(key, { text: "Ask for Ada", base: "", failed: true, again: false, save: vi.fn<SaveValue>(), owner });
    const tasks = listed === undefined ? [] : [taskRecord(1, { title: listed })];
    expect(unsavedFields(store, tasks, refusals).map(({ task }) => task)).toEqual([named]);
  });
});
