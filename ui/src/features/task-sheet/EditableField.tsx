import { useState, type KeyboardEvent } from "react";
import { Field, TextArea } from "../../design";

export interface EditableFieldProps {
  label: string;
  value: string;
  onSave: (text: string) => unknown;
  multiline?: boolean;
  placeholder?: string;
  className?: string;
  /** The id of an input suggestion list (single-line only). */
  list?: string;
}

/**
 * A text that saves itself when the user leaves it. The working text follows the stored value
 * whenever that changes; a save that fails keeps what was typed until then.
 */
export function EditableField({ label, value, onSave, multiline, placeholder, className, list }: EditableFieldProps) {
  const [text, setText] = useState(value);
  const [stored, setStored] = useState(value);
  if (stored !== value) {
    setStored(value);
    setText(value);
  }

  // Sent exactly as typed: the native side trims and checks.
  const save = () => {
    if (text !== value) void onSave(text);
  };

  if (multiline) {
    return (
      <TextArea
        label={label}
        className={className}
        placeholder={placeholder}
        rows={4}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={save}
      />
    );
  }

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      // Puts the stored text back and keeps the sheet around the field open.
      event.stopPropagation();
      setText(value);
    }
  };

  return (
    <Field
      label={label}
      className={className}
      placeholder={placeholder}
      list={list}
      autoComplete="off"
      value={text}
      onValueChange={setText}
      onBlur={save}
      onKeyDown={onKeyDown}
    />
  );
}
