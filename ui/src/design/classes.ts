/** The truthy arguments joined by single blanks. */
export function joinClasses(...parts: Array<string | false | null | undefined | 0>): string {
  return parts.filter(Boolean).join(" ");
}

/** Identifiers for an instance's label and description, made from one generated id. */
export function partIds(id: string) {
  return { label: `${id}-label`, description: `${id}-description` };
}
