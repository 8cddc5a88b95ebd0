import type { Task } from "../src/types";
export function taskRecord(id: number, fields?: Partial<Task>): Task;
