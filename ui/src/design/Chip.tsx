import type { ComponentPropsWithRef } from "react";
import { joinClasses } from "./classes";

export type ChipTone = "neutral" | "accent" | "success" | "warning" | "danger" | "info";
export type ChipVariant = "soft" | "outline";

export interface ChipProps extends Omit<ComponentPropsWithRef<"span">, "className"> {
  tone?: ChipTone;
  dot?: boolean;
  variant?: ChipVariant;
  className?: string;
}

export function Chip({ tone = "neutral", dot, variant = "soft", className, children, ...rest }: ChipProps) {
  return (
    <span {...rest} className={joinClasses("qlm-chip", className)} data-tone={tone} data-variant={variant}>
      {dot && <span className="qlm-chip-dot" aria-hidden="true" />}
      {children}
    </span>
  );
}
