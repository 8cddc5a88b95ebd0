import { CalendarCheck, ChartColumn, Columns3, NotebookPen, Repeat, Settings, type LucideIcon } from "lucide-react";

export type PageKey = "today" | "board" | "routines" | "reports" | "notes" | "settings";

export const PAGES: { page: PageKey; icon: LucideIcon; label: string }[] = [
  { page: "today", icon: CalendarCheck, label: "Today" },
  { page: "board", icon: Columns3, label: "Board" },
  { page: "routines", icon: Repeat, label: "Routines" },
  { page: "reports", icon: ChartColumn, label: "Reports" },
  { page: "notes", icon: NotebookPen, label: "Notes" },
  { page: "settings", icon: Settings, label: "Settings" },
];

/** The row of the page, or the first row when none matches. */
export function pageRow(page: string) {
  return PAGES.find((p) => p.page === page) ?? PAGES[0];
}
