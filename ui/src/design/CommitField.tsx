import { useRef, useState, type ChangeEvent, type FocusEvent, type KeyboardEvent } from "react";
import { committedInput, incompleteInput, readableInput, type CommitInputType } from "./committedInput";
import { Field, type FieldProps } from "./Field";
import { useValueField } from "./useValueField";
import { changedElsewhere, type SaveValue, type TellFailure, type ValueDrafts } from "./valueDraft";

export interface CommitFieldProps extends Omit<FieldProps, "type" | "value" | "onValueChange" | "onChange" | "error"> {
  type: CommitInputType;
  /** The stored value, as the input writes it (the empty text for none). */
  value: string;
  /** Saves a complete value, or the empty text when the user emptied the field. */
  onSave: SaveValue;
  /** Tells a failed save; without it a failure is only marked under the field. */
  onFailure?: TellFailure;
  /** Where the user's value waits until it is stored, so that it outlives the field. */
  drafts?: ValueDrafts;
  draftKey?: string;
  /** Whose value it is, in the user's words (see ValueDraft.owner). */
  draftOwner?: string;
}

// A complete value of each kind, to clear parts typed.
const ANY_VALUE: Record<CommitInputType, string> = { date: "2000-01-01", time: "00:00", "datetime-local": "2000-01-01T00:00" };

/**
 * A date, time or date-and-time field that saves its value only when the user commits it: on
 * leaving the field, on Enter, or on a pick from the browser's own picker. What the user typed
 * stays until it is stored, also parts that make no value yet; with nothing typed, the field
 * follows the stored value.
 */
export function CommitField({ type, value, onSave, onFailure, drafts, draftKey, draftOwner, description, onBlur, onFocus, onKeyDown, onKeyUp, ...field }: CommitFieldProps) {
  const edit = useValueField({ value, save: onSave, tell: onFailure, drafts, draftKey, draftOwner });
  // Set when the user committed parts that make no value; the note goes once the field holds none.
  const [incomplete, setIncomplete] = useState(false);
  // Set by a key press in the field: a change without one came from a picker or a clear button.
  const keyed = useRef(false);

  // What the input holds, into the draft. Parts typed that make no value yet are reported as the
  // empty text with bad input, by the engines with no change at all, so the key's release is heard
  // too: they are the user's typing, which a change made elsewhere must neither replace nor mix into.
  const take = (input: HTMLInputElement) => {
    const partial = committedInput(type, input.value, input.validity.badInput) === undefined;
    edit.change(input.value, partial);
    if (!partial) setIncomplete(false);
    return partial;
  };

  const commit = (input: HTMLInputElement) => {
    const partial = take(input);
    if (!edit.unsaved()) return;
    setIncomplete(partial);
    if (!partial) edit.commit();
  };

  const change = (event: ChangeEvent<HTMLInputElement>) => {
    if (keyed.current) take(event.target);
    else commit(event.target);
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
    const input = event.currentTarget;
    if (event.key === "Enter") {
      commit(input);
    } else if (event.key === "Escape") {
      take(input);
      // With only a save on its way, nothing of the user's is there to put back: Escape goes on.
      if (!edit.revert()) return;
      // Puts back what the typing replaced, also over parts typed: WebKit keeps those parts when
      // given the value it already reports, so it is given another one first.
      event.stopPropagation();
      const shown = edit.current();
      if (input.value === shown) input.value = ANY_VALUE[type];
      input.value = shown;
      setIncomplete(false);
    }
  };

  const blur = (event: FocusEvent<HTMLInputElement>) => {
    keyed.current = false;
    const input = event.currentTarget;
    edit.left(input, () => commit(input));
    onBlur?.(event);
  };

  return (
    <Field
      {...field}
      type={type}
      value={edit.text}
      description={edit.theirs !== undefined ? changedElsewhere(readableInput(type, edit.theirs), true) : description}
      error={incomplete && edit.partial ? incompleteInput[type] : edit.mark}
      // Lets the style sheet draw an empty field as a placeholder: WebKit fills it with sample digits.
      data-empty={edit.text === "" ? "" : undefined}
      onChange={change}
      onKeyDown={keyDown}
      onKeyUp={(event) => {
        onKeyUp?.(event);
        take(event.currentTarget);
      }}
      onFocus={(event) => {
        edit.entered();
        onFocus?.(event);
      }}
      onBlur={blur}
    />
  );
}
