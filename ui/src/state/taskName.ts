// How a list of what is not stored names a task: by its title now while it is listed (another
// program may have renamed it), else as the page showed it when the user made the change (it was
// deleted since).
import type { Task } from "../types";

export const taskName = (tasks: readonly Task[], id: number, shown?: string): string =>
  tasks.find((task) => task.id === id)?.title ?? shown ?? "A task";

/** A change named after its task: Update on “Call the bank”. */
export const aboutTask = (what: string, name: string): string => `${what} “${name}”`;
