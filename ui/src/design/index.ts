export { joinClasses } from "./classes";
export { CheckIcon, ChevronDownIcon, CloseIcon, MinusIcon } from "./icons";
export { Spinner, type SpinnerProps, type SpinnerSize } from "./Spinner";
export { Button, IconButton, type ButtonProps, type ButtonSize, type ButtonVariant, type IconButtonProps } from "./Button";
export { CommitField, type CommitFieldProps } from "./CommitField";
export { committedInput, readableInput, type CommitInputType } from "./committedInput";
export { Field, FieldFrame, TextArea, type FieldFrameProps, type FieldProps, type TextAreaProps } from "./Field";
export { Select, type SelectOption, type SelectProps } from "./Select";
export { Checkbox, Switch, type CheckboxProps, type SwitchProps } from "./Choice";
export { Dialog, Sheet, type DialogProps, type DialogSize, type SheetProps, type SheetSide } from "./Overlay";
export { tellWorkInDialog, toast, ToastProvider, useWorkUnderWay, TOAST_LIMIT, TOAST_TIMEOUT_MS, type ToastAction, type ToastOptions, type ToastTone } from "./toast";
export { Chip, type ChipProps, type ChipTone, type ChipVariant } from "./Chip";
export { EmptyState, type EmptyStateProps } from "./EmptyState";
export { SegmentedControl, type SegmentedControlProps, type SegmentOption, type SegmentTone } from "./SegmentedControl";
export { Panel, type PanelProps } from "./Panel";
export { INACTIVE_ATTRIBUTE, Pulse } from "./Pulse";
export { onWallClock } from "./wallClock";
export { overlaySelector, toastsSelector } from "./overPage";
export { FOCUS_KEY, focusReturn, setFocusReturn } from "./focusReturn";
export { moveFocus } from "./focusMove";
export { goOn, goOnScope, guardFocus } from "./focusGuard";
export { inPlace, spotAfter, type Spot } from "./focusSpot";
export { GoOnGroup } from "./GoOnGroup";
export { createDraftStore, useDraft, type DraftStore } from "./drafts";
export { useSubscription } from "./useSubscription";
export {
  changedElsewhere,
  flushValues,
  NOT_SAVED,
  NOT_SAVED_LEFT,
  revertValue,
  saveUnshown,
  unsavedValues,
  type FlushRefusal,
  type SaveOutcome,
  type SaveValue,
  type TellFailure,
  type UnsavedValue,
  type ValueDraft,
  type ValueDrafts,
} from "./valueDraft";
export { useValueField, type ValueField, type ValueFieldOptions } from "./useValueField";
export type { EntryDraft, HeldEntry } from "./entryDraft";
export {
  entriesOnTheirWay,
  entryDrafts,
  flushEntries,
  keepsFieldFocus,
  unsentEntries,
  useEntryField,
  type EntryField,
  type EntryFieldOptions,
  type EntryOwner,
  type SendEntry,
  type UnsentEntry,
} from "./useEntryField";
export { HeldEntries, type HeldEntriesProps } from "./HeldEntries";
export { quotedPart } from "./shortText";
