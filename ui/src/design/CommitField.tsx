import { useRef, useState, type ChangeEvent, type FocusEvent, type KeyboardEvent } from "react";
import { committedInput, incompleteInput, readableInput, type CommitInputType } from "./committedInput";
import { Field, type FieldProps } from "./Field";
import { useValueField } from "./useValueField";
import { changedElsewhere, NOT_SAVED, type SaveValue, type ValueDrafts } from "./valueDraft";

export interface CommitFieldProps extends Omit<FieldProps, "type" | "value" | "onValueChange" | "onChange" | "error"> {
  type: CommitInputType;
  /** The stored value, as the input writes it (the empty text for none). */
  value: string;
  /** Saves a complete value, or the empty text when the user emptied the field. */
  onSave: SaveValue;
  /** Where the user's value waits until it is stored, so that it outlives the field. */
  drafts?: ValueDrafts;
  draftKey?: string;
}

// A complete value of each kind, to clear parts typed.
const ANY_VALUE: Record<CommitInputType, string> = { date: "2000-01-01", time: "00:00", "datetime-local": "2000-01-01T00:00" };

/**
 * A date, time or date-and-time field that saves its value only when the user commits it: on
 * leaving the field, on Enter, or on a pick from the browser's own picker. What the user typed
 * stays until it is stored; with nothing typed, the field follows the stored value.
 */
export function CommitField({ type, value, onSave, drafts, draftKey, description, onBlur, onKeyDown, ...field }: CommitFieldProps) {
  const edit = useValueField({ value, save: onSave, drafts, draftKey });
  // The stored value under a value left half typed: the note goes once that is stored over.
  const [incompleteOver, setIncompleteOver] = useState<string>();
  // Set by a key press in the field: a change without one came from a picker or a clear button.
  const keyed = useRef(false);

  const commit = (input: HTMLInputElement) => {
    // Parts typed that make no value yet are reported as bad input, and by WebKit with no change.
    if (!edit.unsaved() && !input.validity.badInput) return;
    const result = committedInput(type, input.value, input.validity.badInput);
    if (result === undefined) {
      setIncompleteOver(value);
      return;
    }
    setIncompleteOver(undefined);
    edit.commit();
  };

  const change = (event: ChangeEvent<HTMLInputElement>) => {
    edit.change(event.target.value);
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
    } else if (event.key === "Escape" && (edit.unsaved() || event.currentTarget.validity.badInput)) {
      // Puts the stored value back, also over parts typed that the input does not report: WebKit
      // reports no change until every part is typed, only the bad input, and keeps those parts
      // when given the value it already reports, so it is given another one first.
      event.stopPropagation();
      const input = event.currentTarget;
      if (input.value === value) input.value = ANY_VALUE[type];
      input.value = value;
      edit.revert();
      setIncompleteOver(undefined);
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
      value={edit.text}
      description={edit.theirs !== undefined ? changedElsewhere(readableInput(type, edit.theirs), true) : description}
      error={incompleteOver === value ? incompleteInput[type] : edit.failed ? NOT_SAVED : undefined}
      // Lets the style sheet draw an empty field as a placeholder: WebKit fills it with sample digits.
      data-empty={edit.text === "" ? "" : undefined}
      onChange={change}
      onKeyDown={keyDown}
      onBlur={blur}
    />
  );
}
