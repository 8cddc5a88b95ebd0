import { useId } from "react";
import { Button, Field, HeldEntries, keepsFieldFocus, useEntryField } from "../../design";
import type { TaskActions } from "../../state";
import { planCommands, storedOrToast } from "../../commands";
import { formatWhen } from "../../dates";
import type { Task } from "../../types";

export interface TaskUpdatesProps {
  task: Task;
  actions: Pick<TaskActions, "put">;
}

/** Dated progress updates of the task, oldest first, and a line that adds one. */
export function TaskUpdates({ task, actions }: TaskUpdatesProps) {
  const headingId = useId();
  // A draft of its own for each task; the answer is the task with the update, put into the list.
  const update = useEntryField(
    `task-update:${task.id}`,
    (body, quiet) =>
      storedOrToast("Couldn't add the update", async () => actions.put(await planCommands.comment(task.id, body)), quiet),
    { what: "Update on", owner: { id: task.id, name: task.title } },
  );

  return (
    <section className="sheet-section" aria-labelledby={headingId}>
      <h3 id={headingId}>Updates</h3>
      {task.comments.map((comment) => (
        <div key={comment.id} className="comment">
          <p>{comment.body}</p>
          <span className="small muted">{formatWhen(comment.created_at)}</span>
        </div>
      ))}
      <form className="comment-form" onSubmit={update.submit}>
        <Field
          ref={update.fieldRef}
          placeholder="Add an update"
          aria-label="Add an update"
          autoComplete="off"
          value={update.text}
          onValueChange={update.setText}
        />
        <Button {...keepsFieldFocus} type="submit" variant="secondary" disabled={update.blank}>
          Add
        </Button>
      </form>
      <HeldEntries held={update.held} onRetry={update.retry} onDiscard={update.discard} />
    </section>
  );
}
