import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// Date logic is tested in a zone with clock changes (UTC has none), whichever way the tests start.
process.env.TZ = "Europe/Berlin";

afterEach(() => cleanup());
