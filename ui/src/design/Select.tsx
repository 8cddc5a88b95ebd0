import { Select as BaseSelect } from "@base-ui/react/select";
import type { ReactNode } from "react";
import { FieldFrame } from "./Field";
import { CheckIcon, ChevronDownIcon } from "./icons";

export interface SelectOption {
  value: string;
  label: ReactNode;
  disabled?: boolean;
}

export interface SelectProps {
  label?: ReactNode;
  options: SelectOption[];
  value?: string | null;
  defaultValue?: string | null;
  onValueChange?: (value: string) => void;
  placeholder?: ReactNode;
  description?: ReactNode;
  error?: ReactNode;
  disabled?: boolean;
  required?: boolean;
  name?: string;
  className?: string;
}

export function Select({
  label,
  options,
  value,
  defaultValue,
  onValueChange,
  placeholder = "Choose…",
  description,
  error,
  disabled,
  required,
  name,
  className,
}: SelectProps) {
  const items = options.map(({ value: v, label: l }) => ({ value: v, label: l }));
  return (
    <FieldFrame label={label} description={description} error={error} className={className} disabled={disabled} name={name}>
      <BaseSelect.Root
        items={items}
        value={value}
        defaultValue={defaultValue}
        onValueChange={(next) => {
          if (next !== null && next !== undefined) onValueChange?.(String(next));
        }}
        disabled={disabled}
        required={required}
        name={name}
      >
        <BaseSelect.Trigger className="qlm-input qlm-select-trigger">
          <BaseSelect.Value className="qlm-select-value" placeholder={placeholder} />
          <BaseSelect.Icon className="qlm-select-icon">
            <ChevronDownIcon />
          </BaseSelect.Icon>
        </BaseSelect.Trigger>
        <BaseSelect.Portal>
          <BaseSelect.Positioner className="qlm-positioner" sideOffset={6} alignItemWithTrigger={false}>
            <BaseSelect.Popup className="qlm-popup qlm-select-popup">
              {options.map((option) => (
                <BaseSelect.Item key={option.value} value={option.value} disabled={option.disabled} className="qlm-option">
                  <BaseSelect.ItemText>{option.label}</BaseSelect.ItemText>
                  <BaseSelect.ItemIndicator className="qlm-option-check">
                    <CheckIcon />
                  </BaseSelect.ItemIndicator>
                </BaseSelect.Item>
              ))}
            </BaseSelect.Popup>
          </BaseSelect.Positioner>
        </BaseSelect.Portal>
      </BaseSelect.Root>
    </FieldFrame>
  );
}
