import { Tooltip } from "@base-ui/react/tooltip";
import { useLayoutEffect, useSyncExternalStore, type ReactNode } from "react";
import { ToastProvider } from "../design/toast";
import {
  DEFAULT_MODE,
  DEFAULT_THEME,
  initTheme,
  readMode,
  readTheme,
  setMode,
  setTheme,
  subscribeTheme,
  themeInfo,
  themes,
  type Mode,
  type Theme,
} from "./theme";

export function useTheme() {
  const theme = useSyncExternalStore(subscribeTheme, readTheme, () => DEFAULT_THEME);
  const mode = useSyncExternalStore(subscribeTheme, readMode, () => DEFAULT_MODE);
  return { theme, mode, setTheme, setMode, themes, themeInfo };
}

export interface ThemeProviderProps {
  theme?: Theme;
  mode?: Mode;
  children?: ReactNode;
}

export function ThemeProvider({ theme, mode, children }: ThemeProviderProps) {
  // Before the first paint, so the page never flashes the wrong palette.
  useLayoutEffect(() => {
    initTheme({ theme, mode });
  }, [theme, mode]);
  return (
    <Tooltip.Provider delay={400}>
      <ToastProvider>{children}</ToastProvider>
    </Tooltip.Provider>
  );
}
