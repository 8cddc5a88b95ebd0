import type { SVGProps } from "react";

// The design system's own glyphs: 24-unit grid, 2-unit round stroke, decorative only.
function icon(d: string, name: string) {
  function Icon(props: SVGProps<SVGSVGElement>) {
    return (
      <svg
        width="1em"
        height="1em"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth={2}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
        {...props}
      >
        <path d={d} />
      </svg>
    );
  }
  Icon.displayName = name;
  return Icon;
}

export const CheckIcon = icon("M20 6 9 17l-5-5", "CheckIcon");
export const MinusIcon = icon("M5 12h14", "MinusIcon");
export const ChevronDownIcon = icon("m6 9 6 6 6-6", "ChevronDownIcon");
export const CloseIcon = icon("M18 6 6 18M6 6l12 12", "CloseIcon");
