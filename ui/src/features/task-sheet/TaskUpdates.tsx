import { useId, useState, type FormEvent } from "react";
import { Button, Field } from "../../design";
import type { TaskActions } from "../../state";
import { errorToast, planCommands } from "../../commands";
import { formatWhen } from "../../dates";
import type { Task } from "../../types";

export interface TaskUpdatesProps {
  task: Task;
  actions: Pick<TaskActions, "put">;
}

/** Dated progress updates of the task, oldest first, and a line that adds one. */
export function TaskUpdates({ task, actions }: TaskUpdatesProps) {
  const [text, setText] = useState("");
  const headingId = useId();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() === "") return;
    await planCommands.comment(task.id, text).then(actions.put, errorToast("Couldn't add the update"));
    setText("");
  };

  return (
    <section className="sheet-section" aria-labelledby={headingId}>
      <h3 id={headingId}>Updates</h3>
      {task.comments.map((comment) => (
        <div key={comment.id} className="comment">
          <p>{comment.body}</p>
          <span className="small muted">{formatWhen(comment.created_at)}</span>
        </div>
      ))}
      <form className="comment-form" onSubmit={(event) => void submit(event)}>
        <Field
          placeholder="Add an update"
          aria-label="Add an update"
          autoComplete="off"
          value={text}
          onValueChange={setText}
        />
        <Button type="submit" variant="secondary" disabled={text.trim() === ""}>
          Add
        </Button>
      </form>
    </section>
  );
}
