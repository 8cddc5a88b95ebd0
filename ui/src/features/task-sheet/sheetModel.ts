// What the task sheet works out for itself: the estimate options, the file badges, the reminder
// chips' instants and the attach loop. Pure, apart from the loop's calls it is handed.
import type { planCommands } from "../../commands";
import { formatDuration, toEstimateInput } from "../../tasks";
import type { Task } from "../../types";

export interface EstimateOption {
  value: string;
  label: string;
}

export const sheetEstimateOptions: readonly EstimateOption[] = [
  { value: "none", label: "No estimate" },
  { value: "15", label: "15 minutes" },
  { value: "30", label: "30 minutes" },
  { value: "45", label: "45 minutes" },
  { value: "60", label: "1 hour" },
  { value: "90", label: "1.5 hours" },
  { value: "120", label: "2 hours" },
  { value: "180", label: "3 hours" },
  { value: "240", label: "4 hours" },
  { value: "480", label: "A full day" },
];

/** The options, with the stored estimate added at the end when the list does not hold it. */
export function estimateOptions(minutes: number | null): readonly EstimateOption[] {
  const value = toEstimateInput(minutes);
  if (minutes == null || sheetEstimateOptions.some((o) => o.value === value)) return sheetEstimateOptions;
  // The short duration form, which reads 0m for a stored 0 where formatMinutes shows nothing.
  return [...sheetEstimateOptions, { value, label: formatDuration(minutes * 60) }];
}

/** The estimate in seconds; 0 when there is none to measure the tracked time against (a stored 0 too). */
export function plannedSeconds(task: Pick<Task, "estimate_minutes">): number {
  return Math.max(0, task.estimate_minutes ?? 0) * 60;
}

const GREY = "#6b6f76";

export const fileBadgeColours: Readonly<Record<string, string>> = {
  pdf: "#d4493f",
  doc: "#2f6fd6",
  docx: "#2f6fd6",
  txt: GREY,
  md: GREY,
  xls: "#1f8a4c",
  xlsx: "#1f8a4c",
  csv: "#1f8a4c",
  ppt: "#d0682c",
  pptx: "#d0682c",
  png: "#8a52c9",
  jpg: "#8a52c9",
  jpeg: "#8a52c9",
  heic: "#8a52c9",
  gif: "#8a52c9",
  dwg: "#0f8c8c",
  zip: "#8d7a4a",
  mp4: "#c2417a",
  mov: "#c2417a",
};

/** What follows a file name's last "."; a name without one is its own extension. */
export function fileExtension(name: string): string {
  return name.slice(name.lastIndexOf(".") + 1);
}

export interface FileBadgeLook {
  text: string;
  colour: string;
  fontSize: number;
}

/** The badge's letters, colour and font size for an extension at a size in pixels. */
export function fileBadgeLook(extension: string, size: number): FileBadgeLook {
  const lower = extension.toLowerCase();
  // Own keys only: an extension such as "constructor" is no colour of the table.
  const colour = Object.hasOwn(fileBadgeColours, lower) ? fileBadgeColours[lower] : GREY;
  const letters = [...(extension === "" ? "file" : extension)].slice(0, 4);
  return {
    text: letters.join("").toUpperCase(),
    colour,
    fontSize: size * (letters.length === 4 ? 0.24 : 0.28),
  };
}

/** "In 1 hour": the current second plus an hour. */
export function inOneHour(now: number): number {
  return Math.floor(now) + 3600;
}

/** "Tomorrow 9 AM": 09:00 local time on the next calendar day, also after a clock change. */
export function tomorrowAtNine(now: number): number {
  const today = new Date(now * 1000);
  return new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1, 9).getTime() / 1000;
}

export type ReminderHint = "gone-off" | "armed" | undefined;

export const reminderHints: Readonly<Record<Exclude<ReminderHint, undefined>, string>> = {
  "gone-off": "This reminder has gone off.",
  armed: "You'll get a notification on this computer.",
};

/** Whether a set reminder lies before the current moment. */
export function reminderHint(remindAt: number | null, now: number): ReminderHint {
  if (remindAt == null) return undefined;
  return remindAt < now ? "gone-off" : "armed";
}

export interface AttachSteps {
  pick: () => Promise<string[]>;
  commands: Pick<typeof planCommands, "attachFile">;
  put: (task: Task) => void;
  setBusy: (busy: boolean) => void;
  onError: (error: unknown) => void;
}

/**
 * Attaches the picked paths one after the other, each answer put into the list as it comes. The
 * first failure, of the dialog or of a call, ends the loop: what was attached before it stays.
 */
export async function attachPicked(taskId: number, { pick, commands, put, setBusy, onError }: AttachSteps) {
  setBusy(true);
  try {
    for (const path of await pick()) put(await commands.attachFile(taskId, path));
  } catch (error) {
    onError(error);
  } finally {
    setBusy(false);
  }
}
