import { useRef, useState, type ChangeEvent, type FocusEvent, type KeyboardEvent } from "react";
import { committedInput, incompleteInput, type CommitInputType } from "./committedInput";
import { Field, type FieldProps } from "./Field";

export interface CommitFieldProps extends Omit<FieldProps, "type" | "value" | "onValueChange" | "onChange" | "error"> {
  type: CommitInputType;
  /** The stored value, as the input writes it (the empty text for none). */
  value: string;
  /** Receives a complete value, or the empty text when the user emptied the field. */
  onCommit: (value: string) => void;
}

// A complete value of each kind, to clear parts typed.
const ANY_VALUE: Record<CommitInputType, string> = { date: "2000-01-01", time: "00:00", "datetime-local": "2000-01-01T00:00" };

/**
 * A date, time or date-and-time field that reports its value only when the user commits it: on
 * leaving the field, on Enter, or on a pick from the browser's own picker. While the user types,
 * the field keeps what they typed; it follows the stored value whenever that changes.
 */
export function CommitField({ type, value, onCommit, onBlur, onKeyDown, ...field }: CommitFieldProps) {
  const [text, setText] = useState(value);
  const [stored, setStored] = useState(value);
  const [error, setError] = useState<string>();
  const dirty = useRef(false);
  // Set by a key press in the field: a change without one came from a picker or a clear button.
  const keyed = useRef(false);
  if (stored !== value) {
    setStored(value);
    setText(value);
    setError(undefined);
    dirty.current = false;
  }

  const commit = (input: HTMLInputElement) => {
    if (!dirty.current) return;
    const result = committedInput(type, input.value, input.validity.badInput);
    if (result === undefined) {
      setError(incompleteInput[type]);
      return;
    }
    dirty.current = false;
    setError(undefined);
    if (result !== value) onCommit(result);
  };

  const change = (event: ChangeEvent<HTMLInputElement>) => {
    dirty.current = true;
    setText(event.target.value);
    if (!keyed.current) commit(event.target);
    keyed.current = false;
  };

  const keyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.key === " ") {
      // Space, with any modifier or none, opens WebKitGTK's calendar, whose keys start at a corner of
      // its grid and not at the day it shows selected, so a day picked by keys was not the one seen;
      // it also scrolled the sheet. The parts are typed instead; a click still opens the calendar.
      event.preventDefault();
      return;
    }
    keyed.current = true;
    if (event.key === "Enter") {
      commit(event.currentTarget);
    } else if (event.key === "Escape" && (dirty.current || event.currentTarget.validity.badInput)) {
      // Puts the stored value back, also over parts typed that the input does not report: WebKit
      // reports no change until every part is typed, only the bad input, and keeps those parts
      // when given the value it already reports, so it is given another one first.
      event.stopPropagation();
      const input = event.currentTarget;
      if (input.value === value) input.value = ANY_VALUE[type];
      input.value = value;
      dirty.current = false;
      setText(value);
      setError(undefined);
    }
  };

  const blur = (event: FocusEvent<HTMLInputElement>) => {
    keyed.current = false;
    commit(event.currentTarget);
    onBlur?.(event);
  };

  return (
    <Field
      {...field}
      type={type}
      value={text}
      error={error}
      // Lets the style sheet draw an empty field as a placeholder: WebKit fills it with sample digits.
      data-empty={text === "" ? "" : undefined}
      onChange={change}
      onKeyDown={keyDown}
      onBlur={blur}
    />
  );
}
