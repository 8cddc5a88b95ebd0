import type { ComponentType } from "react";
import { BoardView } from "../features/board/BoardView";
import { ReportsView } from "../features/reports/ReportsView";
import { RoutinesView } from "../features/routines/RoutinesView";
import { TodayView } from "../features/today/TodayView";
import { Panel } from "../styles/Panel";
import { pageRow, type PageKey } from "./pages";

// The view of each page, from its folder under features/. A page without its view yet shows its
// titled panel.
const VIEWS: Partial<Record<PageKey, ComponentType>> = {
  today: TodayView,
  board: BoardView,
  routines: RoutinesView,
  reports: ReportsView,
};

export function PageView({ page }: { page: PageKey }) {
  const View = VIEWS[page];
  return View ? <View /> : <Panel title={pageRow(page).label} />;
}
