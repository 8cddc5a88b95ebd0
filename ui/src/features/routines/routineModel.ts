// The routine dialog's rules: the working copy's defaults, the day buttons and presets, validity,
// and the conversions of the time input and the estimate select.
import { toEstimateInput } from "../../tasks";
import type { RoutineInput } from "../../types";

/** A fresh copy of the defaults of a new routine: weekdays at 09:00. */
export function newRoutine(): RoutineInput {
  return {
    id: null,
    title: "",
    project: "",
    priority: "normal",
    estimate_minutes: null,
    days: [1, 2, 3, 4, 5],
    remind_minute: 540,
    active: true,
  };
}

/** Whether two working copies send the same routine, whatever id each carries. */
export function sameRoutine(a: RoutineInput, b: RoutineInput): boolean {
  return JSON.stringify({ ...a, id: null }) === JSON.stringify({ ...b, id: null });
}

/** The day buttons, Monday first. */
export const dayOrder = [1, 2, 3, 4, 5, 6, 0] as const;

export type DayPreset = "Weekdays" | "Every day" | "Weekly";

export const dayPresets: readonly DayPreset[] = ["Weekdays", "Every day", "Weekly"];

/** The days a preset sets; "Weekly" is today's local weekday alone. */
export function presetDays(preset: DayPreset, now: Date = new Date()): number[] {
  if (preset === "Weekdays") return [1, 2, 3, 4, 5];
  if (preset === "Every day") return [0, 1, 2, 3, 4, 5, 6];
  return [now.getDay()];
}

/** Takes the day out when it is there, else appends it. Unsorted: the native side sorts. */
export function toggleDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day];
}

/** A title that is not blank and at least one day. */
export function isValidRoutine(routine: Pick<RoutineInput, "title" | "days">): boolean {
  return routine.title.trim() !== "" && routine.days.length > 0;
}

export const routineEstimateOptions = [
  { value: "none", label: "No estimate" },
  { value: "5", label: "5 minutes" },
  { value: "10", label: "10 minutes" },
  { value: "15", label: "15 minutes" },
  { value: "30", label: "30 minutes" },
  { value: "45", label: "45 minutes" },
  { value: "60", label: "1 hour" },
  { value: "120", label: "2 hours" },
] as const;

/**
 * The option the estimate select shows: "none", or the estimate's number. An estimate that is not
 * among the options (one the assistant or the import wrote) chooses none and is kept as it is.
 */
export function estimateOption(minutes: number | null): string | null {
  const value = toEstimateInput(minutes);
  return routineEstimateOptions.some((o) => o.value === value) ? value : null;
}

const two = (n: number) => String(n).padStart(2, "0");

/** "HH:MM" for a time input; empty for no reminder. */
export function toTimeInput(minute: number | null): string {
  return minute == null ? "" : `${two(Math.floor(minute / 60))}:${two(minute % 60)}`;
}

/** The minute of the day of a time input's "HH:MM" (seconds ignored); null when emptied. */
export function fromTimeInput(value: string): number | null {
  const match = /^(\d{2}):(\d{2})/.exec(value);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}
