import { Checkbox as BaseCheckbox } from "@base-ui/react/checkbox";
import { Switch as BaseSwitch } from "@base-ui/react/switch";
import { useId, type ComponentProps, type ReactNode } from "react";
import { joinClasses, partIds } from "./classes";
import { CheckIcon, MinusIcon } from "./icons";

interface ChoiceTextProps {
  ids: { label: string; description: string };
  label?: ReactNode;
  description?: ReactNode;
}

function ChoiceText({ ids, label, description }: ChoiceTextProps) {
  return (
    <span className="qlm-choice-text">
      <span id={ids.label}>{label}</span>
      {description !== undefined && description !== null && (
        <span className="qlm-choice-description" id={ids.description}>
          {description}
        </span>
      )}
    </span>
  );
}

export interface CheckboxProps extends Omit<ComponentProps<typeof BaseCheckbox.Root>, "className"> {
  label?: ReactNode;
  description?: ReactNode;
  className?: string;
  indeterminate?: boolean;
}

export function Checkbox({ label, description, className, indeterminate, disabled, ...rest }: CheckboxProps) {
  const ids = partIds(useId());
  const hasDescription = description !== undefined && description !== null;
  return (
    <label className={joinClasses("qlm-choice", className)} data-disabled={disabled ? "" : undefined}>
      <BaseCheckbox.Root
        {...rest}
        disabled={disabled}
        indeterminate={indeterminate}
        className="qlm-checkbox"
        aria-labelledby={ids.label}
        aria-describedby={hasDescription ? ids.description : undefined}
      >
        <BaseCheckbox.Indicator className="qlm-checkbox-indicator">
          {indeterminate ? <MinusIcon /> : <CheckIcon />}
        </BaseCheckbox.Indicator>
      </BaseCheckbox.Root>
      <ChoiceText ids={ids} label={label} description={description} />
    </label>
  );
}

export interface SwitchProps extends Omit<ComponentProps<typeof BaseSwitch.Root>, "className"> {
  label?: ReactNode;
  description?: ReactNode;
  className?: string;
}

export function Switch({ label, description, className, disabled, ...rest }: SwitchProps) {
  const ids = partIds(useId());
  const hasDescription = description !== undefined && description !== null;
  return (
    <label className={joinClasses("qlm-choice qlm-choice-switch", className)} data-disabled={disabled ? "" : undefined}>
      <ChoiceText ids={ids} label={label} description={description} />
      <BaseSwitch.Root
        {...rest}
        disabled={disabled}
        className="qlm-switch"
        aria-labelledby={ids.label}
        aria-describedby={hasDescription ? ids.description : undefined}
      >
        <BaseSwitch.Thumb className="qlm-switch-thumb" />
      </BaseSwitch.Root>
    </label>
  );
}
