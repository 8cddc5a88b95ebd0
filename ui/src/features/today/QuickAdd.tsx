import { Plus } from "lucide-react";
import { Button, Field } from "../../design";
import { useAddTask } from "../../state";
import type { Bucket } from "../../types";

export interface QuickAddProps {
  bucket: Bucket;
  placeholder: string;
}

/** One line that adds a task to a bucket. It takes the next title while an add waits; a failed one comes back. */
export function QuickAdd({ bucket, placeholder }: QuickAddProps) {
  const { text, setText, blank, submit } = useAddTask(bucket);

  return (
    <form className="quick-add" onSubmit={(event) => void submit(event)}>
      <Plus size={18} />
      <Field aria-label="New task" placeholder={placeholder} value={text} onValueChange={setText} autoComplete="off" />
      <Button type="submit" disabled={blank}>
        Add
      </Button>
    </form>
  );
}
