import { Radio } from "@base-ui/react/radio";
import { RadioGroup } from "@base-ui/react/radio-group";
import { useId, type ComponentProps, type CSSProperties, type ReactNode } from "react";
import { joinClasses, partIds } from "./classes";

export type SegmentTone = "accent" | 1 | 2 | 3 | 4 | "neutral";

export interface SegmentOption {
  value: string;
  label: ReactNode;
  disabled?: boolean;
  tone?: SegmentTone;
}

type GroupProps = Omit<ComponentProps<typeof RadioGroup>, "className" | "value" | "onValueChange" | "children">;

export interface SegmentedControlProps extends GroupProps {
  label: ReactNode;
  hideLabel?: boolean;
  description?: ReactNode;
  options: SegmentOption[];
  value?: string | null;
  onValueChange?: (value: string) => void;
  className?: string;
}

const toneColor: Record<string, string> = {
  accent: "var(--qlm-accent)",
  "1": "var(--qlm-data-1)",
  "2": "var(--qlm-data-2)",
  "3": "var(--qlm-data-3)",
  "4": "var(--qlm-data-4)",
  neutral: "var(--qlm-data-neutral)",
};

/** The colour a segment's tone gives it; no tone falls back to the accent in the style sheet. */
export function segmentColor(tone: SegmentTone | undefined): string | undefined {
  return tone === undefined ? undefined : toneColor[String(tone)];
}

export function SegmentedControl({
  label,
  hideLabel,
  description,
  options,
  value,
  onValueChange,
  className,
  ...group
}: SegmentedControlProps) {
  const ids = partIds(useId());
  const hasDescription = description !== undefined && description !== null;
  return (
    <div className={joinClasses("qlm-segmented", className)}>
      <span id={ids.label} className={hideLabel ? "qlm-visually-hidden" : "qlm-field-label"}>
        {label}
      </span>
      {hasDescription && (
        <span id={ids.description} className="qlm-field-description">
          {description}
        </span>
      )}
      <RadioGroup
        {...group}
        className="qlm-segmented-list"
        aria-labelledby={ids.label}
        aria-describedby={hasDescription ? ids.description : undefined}
        // null means "nothing chosen": the group takes that as the empty text.
        value={value === null ? "" : value}
        onValueChange={(next) => onValueChange?.(String(next))}
        style={{ gridTemplateColumns: `repeat(${options.length}, minmax(0, 1fr))` }}
      >
        {options.map((option) => {
          const color = segmentColor(option.tone);
          return (
            <Radio.Root
              key={option.value}
              value={option.value}
              disabled={option.disabled}
              className="qlm-segment"
              style={color ? ({ "--qlm-segment-color": color } as CSSProperties) : undefined}
            >
              {option.label}
            </Radio.Root>
          );
        })}
      </RadioGroup>
    </div>
  );
}
