import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  initTheme,
  isMode,
  isTheme,
  MODE_KEY,
  readMode,
  readTheme,
  setMode,
  setTheme,
  subscribeTheme,
  THEME_KEY,
  ThemeProvider,
  themes,
  useTheme,
} from "../../src/theme";

const html = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  html.removeAttribute("data-theme");
  html.removeAttribute("data-mode");
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("value checks", () => {
  it.each([
    ["cobalt", true, false],
    ["amber", true, false],
    ["Cobalt", false, false],
    ["ocean", false, false],
    ["dark", false, true],
    ["system", false, true],
    ["Dark", false, false],
    ["", false, false],
    [undefined, false, false],
  ])("%s: theme %s, mode %s", (value, theme, mode) => {
    expect(isTheme(value)).toBe(theme);
    expect(isMode(value)).toBe(mode);
  });

  it("lists the themes in their fixed order", () => {
    expect(themes).toEqual(["cobalt", "lagoon", "iris", "amber"]);
  });
});

describe("initTheme", () => {
  it.each([
    ["first start", {}, { theme: "lagoon" } as const, ["lagoon", "system"]],
    ["stored choice wins", { [THEME_KEY]: "iris", [MODE_KEY]: "dark" }, { theme: "lagoon" } as const, ["iris", "dark"]],
    ["wrong case is not a key", { [THEME_KEY]: "Cobalt" }, { theme: "lagoon" } as const, ["lagoon", "system"]],
    ["invalid stored mode gives way to the option", { [MODE_KEY]: "auto" }, { mode: "light" } as const, ["cobalt", "light"]],
    ["nothing stored, nothing given", {}, {}, ["cobalt", "system"]],
    ["stored mode alone", { [MODE_KEY]: "light" }, { theme: "amber", mode: "dark" } as const, ["amber", "light"]],
  ])("%s", (_name, stored: Record<string, string>, options, [theme, mode]) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    initTheme(options);
    expect(html.getAttribute("data-theme")).toBe(theme);
    expect(html.getAttribute("data-mode")).toBe(mode);
    // Nothing is stored at start, and an invalid stored value is left where it is.
    expect({ ...localStorage }).toEqual(stored);
  });

  it("falls back to the caller's values when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    initTheme({ theme: "lagoon", mode: "dark" });
    expect([readTheme(), readMode()]).toEqual(["lagoon", "dark"]);
  });
});

describe("setTheme and setMode", () => {
  it("refuse unknown values with their message and change nothing", () => {
    setTheme("iris");
    setMode("dark");
    expect(() => setTheme("ocean", { persist: true })).toThrow(
      new Error('Unknown theme "ocean". Use one of: cobalt, lagoon, iris, amber'),
    );
    expect(() => setMode("auto", { persist: true })).toThrow(new Error('Unknown mode "auto". Use light, dark or system.'));
    expect([readTheme(), readMode()]).toEqual(["iris", "dark"]);
    expect(localStorage.length).toBe(0);
  });

  it("store only when asked to", () => {
    setTheme("amber");
    setMode("light");
    expect(localStorage.length).toBe(0);
    setTheme("iris", { persist: true });
    setMode("dark", { persist: true });
    expect([localStorage.getItem(THEME_KEY), localStorage.getItem(MODE_KEY)]).toEqual(["iris", "dark"]);
  });

  it("still apply when storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    setTheme("amber", { persist: true });
    setMode("dark", { persist: true });
    expect([readTheme(), readMode()]).toEqual(["amber", "dark"]);
  });

  it("call subscribers synchronously until they unsubscribe", () => {
    const seen: string[] = [];
    const stop = subscribeTheme(() => seen.push(`${readTheme()}/${readMode()}`));
    setTheme("iris");
    setMode("light");
    stop();
    setTheme("amber");
    expect(seen).toEqual(["iris/system", "iris/light"]);
  });

  it("read defaults when the attributes are missing or not valid", () => {
    html.setAttribute("data-theme", "ocean");
    html.setAttribute("data-mode", "auto");
    expect([readTheme(), readMode()]).toEqual(["cobalt", "system"]);
  });
});

describe("ThemeProvider and useTheme", () => {
  function Probe() {
    const { theme, mode, setMode: set } = useTheme();
    return (
      <button type="button" onClick={() => set(mode === "dark" ? "light" : "dark", { persist: true })}>
        {theme}/{mode}
      </button>
    );
  }

  it("applies its theme at mount, yields to stored values and re-applies when its props change", () => {
    const { rerender } = render(
      <ThemeProvider theme="lagoon">
        <Probe />
      </ThemeProvider>,
    );
    expect(html.getAttribute("data-theme")).toBe("lagoon");
    expect(screen.getByRole("button")).toHaveTextContent("lagoon/system");

    localStorage.setItem(MODE_KEY, "dark");
    rerender(
      <ThemeProvider theme="amber">
        <Probe />
      </ThemeProvider>,
    );
    expect(screen.getByRole("button")).toHaveTextContent("amber/dark");
  });

  it("re-renders its users after every change", () => {
    render(
      <ThemeProvider theme="iris">
        <Probe />
      </ThemeProvider>,
    );
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button")).toHaveTextContent("iris/dark");
    expect(localStorage.getItem(MODE_KEY)).toBe("dark");
    act(() => setTheme("cobalt"));
    expect(screen.getByRole("button")).toHaveTextContent("cobalt/dark");
  });
});
