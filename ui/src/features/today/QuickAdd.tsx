import { useState, type FormEvent } from "react";
import { Plus } from "lucide-react";
import { Button, Field } from "../../design";
import { useApp } from "../../app/appState";
import type { Bucket } from "../../types";

export interface QuickAddProps {
  bucket: Bucket;
  placeholder: string;
}

/** One line that adds a task to a bucket. The text stays when adding fails, so nothing typed is lost. */
export function QuickAdd({ bucket, placeholder }: QuickAddProps) {
  const { actions } = useApp();
  const [text, setText] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() === "") return;
    const added = await actions.add(text, bucket);
    if (added) setText("");
  };

  return (
    <form className="quick-add" onSubmit={(event) => void submit(event)}>
      <Plus size={18} />
      <Field aria-label="New task" placeholder={placeholder} value={text} onValueChange={setText} autoComplete="off" />
      <Button type="submit" disabled={text.trim() === ""}>
        Add
      </Button>
    </form>
  );
}
