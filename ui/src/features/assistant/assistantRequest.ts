// What the page sends the assistant: the user's words, the local time and a summary of the open
// plan. Pure functions of the task list and the clock.
import { toDateInput } from "../../tasks";
import type { AssistantRequest, AssistantTask, Task } from "../../types";

/** The suggestion chips, in the order they show. */
export const assistantSuggestions = ["Plan my day", "What should I do next?", "Move everything overdue to today"] as const;

/** At most this many open tasks and project names go with a request. */
export const MAX_REQUEST_TASKS = 150;
export const MAX_REQUEST_PROJECTS = 60;

// English whatever the page's language: the assistant reads the weekday, the user never does.
const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"] as const;

const two = (n: number) => String(n).padStart(2, "0");

/** The local date and time to the minute with the weekday: "2025-03-04T14:05 (Tuesday)". */
export function assistantNow(now: Date = new Date()): string {
  const date = `${String(now.getFullYear()).padStart(4, "0")}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  return `${date}T${two(now.getHours())}:${two(now.getMinutes())} (${WEEKDAYS[now.getDay()]})`;
}

function summary(task: Task): AssistantTask {
  return {
    id: task.id,
    title: task.title,
    status: task.status,
    priority: task.priority,
    bucket: task.bucket,
    project: task.project,
    due_date: toDateInput(task.due_at) || null,
  };
}

/** Distinct non-empty project names of the whole list, done tasks included, in order of first occurrence. */
function projectNames(tasks: readonly Task[]): string[] {
  const names = new Set<string>();
  for (const task of tasks) {
    if (names.size === MAX_REQUEST_PROJECTS) break;
    if (task.project !== "") names.add(task.project);
  }
  return [...names];
}

/** The request for a message, exactly as typed, over the page's task list in its order. */
export function buildAssistantRequest(message: string, tasks: readonly Task[], now: Date = new Date()): AssistantRequest {
  return {
    message,
    now: assistantNow(now),
    tasks: tasks
      .filter((t) => t.status !== "done")
      .slice(0, MAX_REQUEST_TASKS)
      .map(summary),
    projects: projectNames(tasks),
  };
}
