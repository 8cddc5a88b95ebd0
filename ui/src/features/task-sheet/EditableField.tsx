import { useRef, useState, type KeyboardEvent } from "react";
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
 * A text that saves itself when the user leaves it, on Enter in a single line, which keeps the
 * focus where it is, and on Escape in several lines, which closes the sheet over it. The working
 * text follows the stored value whenever that changes; a save that fails keeps what was typed until
 * then.
 */
export function EditableField({ label, value, onSave, multiline, placeholder, className, list }: EditableFieldProps) {
  const [text, setText] = useState(value);
  const [stored, setStored] = useState(value);
  if (stored !== value) {
    setStored(value);
    setText(value);
  }

  // The text on its way: leaving the field right after Enter does not send it twice.
  const sending = useRef<string | null>(null);
  // Sent exactly as typed: the native side trims and checks.
  const save = () => {
    if (text === value || text === sending.current) return;
    sending.current = text;
    void Promise.resolve(onSave(text)).finally(() => {
      sending.current = null;
    });
  };

  if (multiline) {
    // Escape goes on to close the sheet, and the edit is kept as any other way of closing keeps
    // it: the field is not left before the sheet goes, so it saves now.
    const onTextKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
      if (event.key === "Escape") save();
    };
    return (
      <TextArea
        label={label}
        className={className}
        placeholder={placeholder}
        rows={4}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={save}
        onKeyDown={onTextKeyDown}
      />
    );
  }

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      save();
    } else if (event.key === "Escape" && text !== value) {
      // Puts the stored text back, and only that: with nothing to undo, Escape closes the sheet.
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
