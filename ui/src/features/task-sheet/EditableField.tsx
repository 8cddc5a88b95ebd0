import type { FocusEvent, KeyboardEvent } from "react";
import { changedElsewhere, Field, TextArea, useValueField, type SaveValue, type TellFailure, type ValueDrafts } from "../../design";

export interface EditableFieldProps {
  label: string;
  value: string;
  /** Saves the text as typed; resolves with the stored text, or rejects with the failure. */
  onSave: SaveValue;
  /** Tells a failed save, once for each text. */
  onFailure?: TellFailure;
  /** Where the text waits until it is stored, under `draftKey`: a sheet closed and opened again finds it. */
  drafts: ValueDrafts;
  draftKey: string;
  /** Whose text it is, in the user's words (see ValueDraft.owner). */
  draftOwner?: string;
  multiline?: boolean;
  placeholder?: string;
  className?: string;
  /** The id of an input suggestion list (single-line only). */
  list?: string;
}

/**
 * A text that saves itself when the user leaves it, on Enter in a single line, which keeps the
 * focus where it is, and on Escape in several lines, which closes the sheet over it. What the user
 * typed stays until it is stored, whatever answers or changes made elsewhere arrive meanwhile.
 */
export function EditableField({ label, value, onSave, onFailure, drafts, draftKey, draftOwner, multiline, placeholder, className, list }: EditableFieldProps) {
  // Sent exactly as typed: the native side trims and checks.
  const edit = useValueField({ value, save: onSave, tell: onFailure, drafts, draftKey, draftOwner });
  const common = {
    label,
    className,
    placeholder,
    value: edit.text,
    // In several lines Escape saves: only a single line offers to take theirs with it.
    description: edit.theirs === undefined ? undefined : changedElsewhere(edit.theirs, !multiline),
    error: edit.mark,
    onFocus: edit.entered,
    onBlur: (event: FocusEvent<HTMLElement>) => edit.left(event.currentTarget, edit.commit),
  };

  if (multiline) {
    // Escape goes on to close the sheet, and the edit is kept as any other way of closing keeps
    // it: the field is not left before the sheet goes, so it saves now.
    const onTextKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
      if (event.key === "Escape") edit.commit();
    };
    return <TextArea {...common} rows={4} onChange={(event) => edit.change(event.target.value)} onKeyDown={onTextKeyDown} />;
  }

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      edit.commit();
    } else if (event.key === "Escape" && edit.revert()) {
      // Puts back what the typing replaced, and only that: with nothing of the user's to undo (none
      // typed, or only a save on its way), Escape closes the sheet.
      event.stopPropagation();
    }
  };

  return <Field {...common} list={list} autoComplete="off" onValueChange={edit.change} onKeyDown={onKeyDown} />;
}
