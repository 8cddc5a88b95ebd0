// For the tests: planner commands that record every call and refuse the chosen ones.
import type { Bucket, RoutineInput, TaskPatch } from "../src/types";
import { taskRecord } from "./taskRecord.mjs";
import type { ActionCommands } from "../src/features/assistant/assistantActions";

export type Call = [keyof ActionCommands, ...unknown[]];

/**
 * Records every call and, in `events`, when each began and settled (a moment later, as a native
 * answer comes); `fail` names the calls that are refused, with the native side's text.
 */
export function fakeCommands(fail: (name: keyof ActionCommands, args: unknown[]) => string | undefined = () => undefined) {
  const calls: Call[] = [];
  const events: string[] = [];
  let nextId = 100;
  const answer =
    <A extends unknown[], R>(name: keyof ActionCommands, result: (...args: A) => R) =>
    (...args: A): Promise<Awaited<R>> => {
      calls.push([name, ...args]);
      events.push(`${name} began`);
      const refusal = fail(name, args);
      return new Promise((resolve, reject) =>
        setTimeout(() => {
          events.push(`${name} settled`);
          if (refusal === undefined) resolve(result(...args) as Awaited<R>);
          else reject(refusal);
        }, 0),
      );
    };
  const commands: ActionCommands = {
    create: answer("create", (title: string, bucket?: Bucket, project?: string) =>
      taskRecord(nextId++, { title, bucket: bucket ?? "today", project: project ?? "" }),
    ),
    update: answer("update", (id: number, patch: TaskPatch) => taskRecord(id, patch)),
    saveRoutine: answer("saveRoutine", (routine: RoutineInput) => ({ ...routine, id: nextId++, last_run_on: null })),
    addNote: answer("addNote", () => []),
  };
  return { commands, calls, events };
}
