// Carrying out the ticked proposals: one after another, so each sees what the ones before it did,
// and a failure never stops the ones after it.
import { errorMessage, planCommands } from "../../commands";
import type { ToastOptions } from "../../design";
import type { AssistantAction, Task } from "../../types";
import { applyAction, describeAction, type ActionCommands } from "./assistantActions";

export interface ChangesOutcome {
  made: number;
  /** One line per failed change: its proposal's title, ": " and the failure's text. */
  failures: string[];
}

export async function makeChanges(
  actions: readonly AssistantAction[],
  ticks: readonly boolean[],
  tasks: readonly Task[],
  commands: ActionCommands = planCommands,
): Promise<ChangesOutcome> {
  const outcome: ChangesOutcome = { made: 0, failures: [] };
  for (const [index, action] of actions.entries()) {
    if (!ticks[index]) continue;
    try {
      await applyAction(action, tasks, commands);
      outcome.made += 1;
    } catch (error) {
      outcome.failures.push(`${describeAction(action, tasks).title}: ${errorMessage(error)}`);
    }
  }
  return outcome;
}

/** The toasts that report an outcome: the count of changes made, then the failures. */
export function outcomeToasts({ made, failures }: ChangesOutcome): ToastOptions[] {
  const toasts: ToastOptions[] = [];
  if (made > 0) toasts.push({ title: made === 1 ? "1 change made" : `${made} changes made`, tone: "success" });
  if (failures.length > 0) {
    toasts.push({ title: "Some changes weren't made", description: failures.join("\n"), tone: "danger" });
  }
  return toasts;
}

/** The make button's label for the ticks of an answer. */
export function makeLabel(ticks: readonly boolean[]): string {
  const ticked = ticks.filter(Boolean).length;
  if (ticked === ticks.length) return "Make these changes";
  return `Make ${ticked} ${ticked === 1 ? "change" : "changes"}`;
}
