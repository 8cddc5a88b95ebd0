import { Field as BaseField } from "@base-ui/react/field";
import { Input } from "@base-ui/react/input";
import type { ComponentPropsWithRef, ReactNode } from "react";
import { joinClasses } from "./classes";

export interface FieldFrameProps {
  label?: ReactNode;
  description?: ReactNode;
  error?: ReactNode;
  className?: string;
  disabled?: boolean;
  name?: string;
  children?: ReactNode;
}

export function FieldFrame({ label, description, error, className, disabled, name, children }: FieldFrameProps) {
  const hasError = error !== undefined && error !== null && error !== false && error !== "";
  return (
    <BaseField.Root
      className={joinClasses("qlm-field", className)}
      invalid={hasError}
      disabled={disabled}
      name={name}
    >
      {label !== undefined && <BaseField.Label className="qlm-field-label">{label}</BaseField.Label>}
      {children}
      {description !== undefined && description !== null && (
        <BaseField.Description className="qlm-field-description">{description}</BaseField.Description>
      )}
      {/* Shown whatever the control's own validity says: the caller decides what is wrong. */}
      {hasError && (
        <BaseField.Error className="qlm-field-error" match>
          {error}
        </BaseField.Error>
      )}
    </BaseField.Root>
  );
}

type InputProps = Omit<ComponentPropsWithRef<"input">, "className" | "disabled" | "name">;

export interface FieldProps extends Omit<FieldFrameProps, "children">, InputProps {
  onValueChange?: (value: string) => void;
}

export function Field({ label, description, error, className, disabled, name, onValueChange, ...input }: FieldProps) {
  return (
    <FieldFrame label={label} description={description} error={error} className={className} disabled={disabled} name={name}>
      <Input
        {...input}
        className="qlm-input"
        onValueChange={onValueChange ? (value) => onValueChange(String(value)) : undefined}
      />
    </FieldFrame>
  );
}

type TextAreaElementProps = Omit<ComponentPropsWithRef<"textarea">, "className" | "disabled" | "name">;

export interface TextAreaProps extends Omit<FieldFrameProps, "children">, TextAreaElementProps {
  rows?: number;
}

export function TextArea({ label, description, error, className, disabled, name, rows = 4, ...textarea }: TextAreaProps) {
  return (
    <FieldFrame label={label} description={description} error={error} className={className} disabled={disabled} name={name}>
      <BaseField.Control render={<textarea {...textarea} rows={rows} />} className="qlm-input qlm-textarea" />
    </FieldFrame>
  );
}
