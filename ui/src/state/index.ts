// The app state the views read: the task list and its actions, the opened task, the clock, and the
// reads a view makes of its own.
export { AppProvider, appInfo, describeImport, projectsOf, runFirstImport, sheetTask, tellChangeFailed, useApp, useNow, useTasks, type AppValue } from "./appState";
export { useReadOnce, useRemembered, whenCurrent } from "./reads";
export { useAddTask } from "./useAddTask";
export { fieldDraftKey, unsavedFields, type DraftField, type UnsavedField } from "./fieldDrafts";
export { stillWanted, unstoredChanges, type UnstoredChange } from "./unstoredChanges";
export { aboutTask, taskName } from "./taskName";
export type { TaskActions } from "../tasks/taskActions";
