import { Plus } from "lucide-react";
import { HeldEntries } from "../../design";
import { useAddTask } from "../../state";
import type { Bucket } from "../../types";

export interface BoardAddProps {
  bucket: Bucket;
  project: string | undefined;
}

/** Adds a task to the bucket and project the filters show. A title whose add fails comes back. */
export function BoardAdd({ bucket, project }: BoardAddProps) {
  const { text, setText, submit, held, retry, discard, fieldRef } = useAddTask("board-add", bucket, project);

  return (
    <>
      <form className="board-add" onSubmit={submit}>
        <Plus size={16} aria-hidden="true" />
        <input
          ref={fieldRef}
          aria-label="Add a task"
          placeholder="Add a task"
          value={text}
          onChange={(event) => setText(event.target.value)}
          autoComplete="off"
        />
      </form>
      <HeldEntries held={held} onRetry={retry} onDiscard={discard} />
    </>
  );
}
