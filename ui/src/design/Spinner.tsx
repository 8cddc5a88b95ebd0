export type SpinnerSize = "sm" | "md" | "lg";

export interface SpinnerProps {
  size?: SpinnerSize;
  label?: string;
}

export function Spinner({ size = "md", label = "Loading" }: SpinnerProps) {
  return label ? (
    <span className="qlm-spinner" data-size={size} role="status" aria-label={label} />
  ) : (
    <span className="qlm-spinner" data-size={size} aria-hidden="true" />
  );
}
