// Shared task pieces: the vocabulary and the components that show one task in any view.
export * from "./vocabulary";
export { DueLabel, TaskMeta, type DueLabelProps, type TaskMetaProps } from "./TaskMeta";
export { TaskCheck, type TaskCheckProps } from "./TaskCheck";
export { TaskRow, type TaskRowProps } from "./TaskRow";
export { innerAction, openerProps, taskFocusKey } from "./opener";
export type { TaskActions } from "./taskActions";
export { sameRow } from "./sameRow";
export { TimerBar } from "./TimerBar";
