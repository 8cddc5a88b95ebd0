export * from "./theme";
export { safeStorage } from "./storage";
export { ThemeProvider, useTheme, type ThemeProviderProps } from "./ThemeProvider";
