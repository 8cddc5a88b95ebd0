import { useEntryField } from "../design";
import { useApp } from "./appState";
import type { Bucket } from "../types";

/**
 * An entry field that adds a task to `bucket` (and `project`): its title goes out as typed, and a
 * failed add shows "Couldn't add the task" and comes back as every entry field's failures do.
 */
export function useAddTask(key: string, bucket: Bucket, project?: string) {
  const { actions } = useApp();
  return useEntryField(key, async (title, quiet) => (await actions.add(title, bucket, project, { quiet })) !== undefined, {
    what: "New task",
  });
}
