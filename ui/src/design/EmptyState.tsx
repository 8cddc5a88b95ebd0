import type { ReactNode } from "react";
import { joinClasses } from "./classes";

export interface EmptyStateProps {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  className?: string;
}

export function EmptyState({ icon, title, description, action, className }: EmptyStateProps) {
  return (
    <div className={joinClasses("qlm-empty", className)}>
      {icon && (
        <span className="qlm-empty-icon" aria-hidden="true">
          {icon}
        </span>
      )}
      <p className="qlm-empty-title">{title}</p>
      {description && <p className="qlm-empty-description">{description}</p>}
      {action}
    </div>
  );
}
