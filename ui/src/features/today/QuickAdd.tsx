import { Plus } from "lucide-react";
import { Button, Field, HeldEntries, keepsFieldFocus } from "../../design";
import { useAddTask } from "../../state";
import type { Bucket } from "../../types";

export interface QuickAddProps {
  bucket: Bucket;
  placeholder: string;
}

/** One line that adds a task to a bucket. It takes the next title while an add waits; a failed one comes back. */
export function QuickAdd({ bucket, placeholder }: QuickAddProps) {
  const { text, setText, blank, submit, held, retry, discard, fieldRef } = useAddTask(`quick-add:${bucket}`, bucket);

  return (
    <>
      <form className="quick-add" onSubmit={submit}>
        <Plus size={18} />
        <Field
          ref={fieldRef}
          aria-label="New task"
          placeholder={placeholder}
          value={text}
          onValueChange={setText}
          autoComplete="off"
        />
        <Button {...keepsFieldFocus} type="submit" disabled={blank}>
          Add
        </Button>
      </form>
      <HeldEntries held={held} onRetry={retry} onDiscard={discard} />
    </>
  );
}
