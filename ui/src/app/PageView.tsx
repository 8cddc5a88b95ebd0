import type { ComponentType } from "react";
import { ReportsView } from "../features/reports/ReportsView";
import { TodayView } from "../features/today/TodayView";
import { Panel } from "../styles/Panel";
import { pageRow, type PageKey } from "./pages";

// The view of each page, from its folder under features/. A page without its view yet shows its
// titled panel.
const VIEWS: Partial<Record<PageKey, ComponentType>> = {
  today: TodayView,
  reports: ReportsView,
};

export function PageView({ page }: { page: PageKey }) {
  const View = VIEWS[page];
  return View ? <View /> : <Panel title={pageRow(page).label} />;
}
