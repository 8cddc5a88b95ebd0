// For the tests: whether a value has exactly the keys and value kinds of a native record, and the
// records as the native suite read them from a real plan file (nativeRecords.json).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { recordShapes, valueSets, type RecordName } from "../src/records";

export interface NativeRecords {
  values: Record<string, string[]>;
  records: Record<string, Record<string, string>>;
}

export function nativeRecords(): NativeRecords {
  return JSON.parse(readFileSync(fileURLToPath(import.meta.resolve("./nativeRecords.json")), "utf8")) as NativeRecords;
}

const show = (value: unknown) => (value === undefined ? "undefined" : JSON.stringify(value));

function isRecordName(kind: string): kind is RecordName {
  return Object.hasOwn(recordShapes, kind);
}

function isValueSetName(kind: string): kind is keyof typeof valueSets {
  return Object.hasOwn(valueSets, kind);
}

function oneKindProblems(kind: string, value: unknown, at: string): string[] {
  const wrong = [`${at}: ${show(value)} is not ${kind}`];
  if (kind.endsWith("[]")) {
    if (!Array.isArray(value)) return wrong;
    return value.flatMap((element, i) => kindProblems(kind.slice(0, -2), element, `${at}[${i}]`));
  }
  if (isRecordName(kind)) return recordProblems(kind, value, at);
  if (isValueSetName(kind)) return (valueSets[kind] as readonly unknown[]).includes(value) ? [] : wrong;
  switch (kind) {
    case "string":
    case "boolean":
      return typeof value === kind ? [] : wrong;
    case "number":
      return typeof value === "number" && Number.isFinite(value) ? [] : wrong;
    case "null":
      return value === null ? [] : wrong;
    default:
      return [`${at}: unknown kind ${kind}`];
  }
}

/** What is wrong with `value` as a value of `kind` ("a|b": either); nothing when it fits. */
function kindProblems(kind: string, value: unknown, at: string): string[] {
  const tries = kind.split("|").map((one) => oneKindProblems(one, value, at));
  if (tries.some((problems) => problems.length === 0)) return [];
  return tries.length === 1 ? tries[0] : [`${at}: ${show(value)} is not ${kind}`];
}

/** Every way `value` differs from the native record `name`: keys missing or extra, values of the wrong kind. */
export function recordProblems(name: RecordName, value: unknown, at: string = name): string[] {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return [`${at}: ${show(value)} is not a ${name}`];
  const shape: Record<string, string> = recordShapes[name];
  const fields = value as Record<string, unknown>;
  return [
    ...Object.keys(shape)
      .filter((key) => !Object.hasOwn(fields, key))
      .map((key) => `${at}: no key ${key}`),
    ...Object.keys(fields)
      .filter((key) => !Object.hasOwn(shape, key))
      .map((key) => `${at}: key ${key} is not the native side's`),
    ...Object.keys(shape)
      .filter((key) => Object.hasOwn(fields, key))
      .flatMap((key) => kindProblems(shape[key], fields[key], `${at}.${key}`)),
  ];
}
