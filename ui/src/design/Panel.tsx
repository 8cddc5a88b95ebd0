import type { ReactNode } from "react";
import { joinClasses } from "./classes";

export interface PanelProps {
  title: ReactNode;
  action?: ReactNode;
  className?: string;
  children?: ReactNode;
}

/** The page's content panel: a card with a heading row (title, optional action) over its content. */
export function Panel({ title, action, className, children }: PanelProps) {
  return (
    <section className={joinClasses("card panel", className)}>
      <div className="panel-head">
        <h3>{title}</h3>
        {action}
      </div>
      {children}
    </section>
  );
}
