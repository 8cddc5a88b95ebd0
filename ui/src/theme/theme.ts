import { safeStorage } from "./storage";

// The look is two attributes on the document element; the style sheet does all the recolouring.

export const themes = ["cobalt", "lagoon", "iris", "amber"] as const;
export type Theme = (typeof themes)[number];

export const modes = ["light", "dark", "system"] as const;
export type Mode = (typeof modes)[number];

export const DEFAULT_THEME: Theme = "cobalt";
export const DEFAULT_MODE: Mode = "system";
export const THEME_KEY = "qlm-theme";
export const MODE_KEY = "qlm-mode";

export const themeInfo: Record<Theme, { label: string; description: string }> = {
  cobalt: { label: "Cobalt", description: "Clear, confident blue (OKLCH hue 262)." },
  lagoon: { label: "Lagoon", description: "Deep teal-green (OKLCH hue 178)." },
  iris: { label: "Iris", description: "Soft violet (OKLCH hue 292)." },
  amber: { label: "Amber", description: "Warm amber with warm greys (OKLCH hue 70)." },
};

export function isTheme(value: unknown): value is Theme {
  return typeof value === "string" && (themes as readonly string[]).includes(value);
}

export function isMode(value: unknown): value is Mode {
  return typeof value === "string" && (modes as readonly string[]).includes(value);
}

function root(): HTMLElement | null {
  return typeof document === "undefined" ? null : document.documentElement;
}

export function readTheme(): Theme {
  const value = root()?.getAttribute("data-theme");
  return isTheme(value) ? value : DEFAULT_THEME;
}

export function readMode(): Mode {
  const value = root()?.getAttribute("data-mode");
  return isMode(value) ? value : DEFAULT_MODE;
}

type Listener = () => void;
const listeners = new Set<Listener>();

export function subscribeTheme(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function notify() {
  for (const listener of [...listeners]) listener();
}

export interface ApplyOptions {
  persist?: boolean;
}

function apply(attribute: string, key: string, value: string, persist: boolean) {
  const element = root();
  if (!element) return;
  element.setAttribute(attribute, value);
  if (persist) safeStorage.set(key, value);
  notify();
}

export function setTheme(theme: string, { persist = false }: ApplyOptions = {}): void {
  if (!isTheme(theme)) {
    throw new Error(`Unknown theme "${theme}". Use one of: ${themes.join(", ")}`);
  }
  apply("data-theme", THEME_KEY, theme, persist);
}

export function setMode(mode: string, { persist = false }: ApplyOptions = {}): void {
  if (!isMode(mode)) {
    throw new Error(`Unknown mode "${mode}". Use light, dark or system.`);
  }
  apply("data-mode", MODE_KEY, mode, persist);
}

export interface InitOptions {
  theme?: Theme;
  mode?: Mode;
}

/** A valid stored choice wins over the caller's; nothing is stored here. */
export function initTheme({ theme, mode }: InitOptions = {}): void {
  const storedTheme = safeStorage.get(THEME_KEY);
  const storedMode = safeStorage.get(MODE_KEY);
  setTheme(isTheme(storedTheme) ? storedTheme : (theme ?? DEFAULT_THEME));
  setMode(isMode(storedMode) ? storedMode : (mode ?? DEFAULT_MODE));
}
