// What the Board shows, worked out from the task list and its two filters; the view only renders it.
import type { ChipTone } from "../../design";
import { bucketOptions, byPriority, statusOptions } from "../../tasks";
import type { Bucket, Task, TaskStatus } from "../../types";

/** A bucket, or "all" for every bucket. */
export type BucketFilter = Bucket | "all";

export interface BoardFilter {
  bucket: BucketFilter;
  /** A project name; the empty text for every project. */
  project: string;
}

export const allTasks: BoardFilter = { bucket: "all", project: "" };

export interface BucketChip {
  value: BucketFilter;
  label: string;
  /** Open tasks of the whole list in the bucket, whatever the project filter. */
  count: number;
}

export interface BoardColumn {
  status: TaskStatus;
  label: string;
  tone: ChipTone;
  cards: Task[];
}

export interface BoardModel {
  chips: BucketChip[];
  columns: BoardColumn[];
}

const completedAt = (task: Task) => task.completed_at ?? 0;

export function boardModel(tasks: readonly Task[], filter: BoardFilter): BoardModel {
  const open = tasks.filter((t) => t.status !== "done");
  const chips: BucketChip[] = [
    { value: "all", label: "Everything", count: open.length },
    ...bucketOptions.map((o) => ({ ...o, count: open.filter((t) => t.bucket === o.value).length })),
  ];
  const shown = tasks.filter(
    (t) =>
      (filter.bucket === "all" || t.bucket === filter.bucket) && (filter.project === "" || t.project === filter.project),
  );
  const columns = statusOptions.map(({ value, label, tone }) => {
    const cards = shown.filter((t) => t.status === value);
    // Most recently completed first; the sort is stable, so ties keep their list order.
    cards.sort(value === "done" ? (a, b) => completedAt(b) - completedAt(a) : byPriority);
    return { status: value, label, tone, cards };
  });
  return { chips, columns };
}

/** The project filter after a click on a project's chip: that project, or all projects when it was chosen. */
export function toggleProject(current: string, clicked: string): string {
  return current === clicked ? "" : clicked;
}

/** Where a task added on the Board goes: the filtered bucket ("today" for every bucket) and project. */
export function addTarget(filter: BoardFilter): { bucket: Bucket; project: string | undefined } {
  return {
    bucket: filter.bucket === "all" ? "today" : filter.bucket,
    project: filter.project === "" ? undefined : filter.project,
  };
}

/**
 * The task that a drop of the dragged text onto a column moves: the listed task whose id the text
 * reads as, when its status differs from the column's. Nothing for a card dropped on its own column
 * or for text dragged in from elsewhere.
 */
export function droppedTask(tasks: readonly Task[], text: string, status: TaskStatus): Task | undefined {
  const id = Number(text);
  const task = tasks.find((t) => t.id === id);
  return task && task.status !== status ? task : undefined;
}
