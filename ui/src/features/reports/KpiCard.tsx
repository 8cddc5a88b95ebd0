import type { ReactNode } from "react";

export interface KpiCardProps {
  label: string;
  value: ReactNode;
  icon: ReactNode;
  hint?: ReactNode;
}

/** One key figure on a card: its label, the figure and an optional hint, the icon in the corner. */
export function KpiCard({ label, value, icon, hint }: KpiCardProps) {
  return (
    <div className="card ws-kpi">
      <span className="ws-kpi-icon" aria-hidden="true">
        {icon}
      </span>
      <span className="muted small">{label}</span>
      <strong>{value}</strong>
      {hint !== undefined && <span className="muted small">{hint}</span>}
    </div>
  );
}
