import type { ComponentType } from "react";
import { BoardView } from "../features/board/BoardView";
import { NotesView } from "../features/notes/NotesView";
import { ReportsView } from "../features/reports/ReportsView";
import { RoutinesView } from "../features/routines/RoutinesView";
import { SettingsView } from "../features/settings/SettingsView";
import { TodayView } from "../features/today/TodayView";
import type { PageKey } from "./pages";

// The view of each page, from its folder under features/.
const VIEWS: Record<PageKey, ComponentType> = {
  today: TodayView,
  board: BoardView,
  routines: RoutinesView,
  reports: ReportsView,
  notes: NotesView,
  settings: SettingsView,
};

export function PageView({ page }: { page: PageKey }) {
  // A page outside the table shows Today.
  const View = VIEWS[page] ?? TodayView;
  return <View />;
}
