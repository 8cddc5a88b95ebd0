import { useState, type FormEvent } from "react";
import { Plus } from "lucide-react";
import { useApp } from "../../app/appState";
import type { Bucket } from "../../types";

export interface BoardAddProps {
  bucket: Bucket;
  project: string | undefined;
}

/** Adds a task to the bucket and project the filters show. The text stays when adding fails. */
export function BoardAdd({ bucket, project }: BoardAddProps) {
  const { actions } = useApp();
  const [text, setText] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() === "") return;
    const added = await actions.add(text, bucket, project);
    if (added) setText("");
  };

  return (
    <form className="board-add" onSubmit={(event) => void submit(event)}>
      <Plus size={16} aria-hidden="true" />
      <input
        aria-label="Add a task"
        placeholder="Add a task"
        value={text}
        onChange={(event) => setText(event.target.value)}
        autoComplete="off"
      />
    </form>
  );
}
