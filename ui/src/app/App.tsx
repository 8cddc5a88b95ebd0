import { StrictMode } from "react";
import { AppProvider } from "../state/appState";
import { ThemeProvider } from "../theme";
import { Root } from "./Shell";

// The page inside the theme: the plan's store around the shell.
export function App() {
  return (
    <AppProvider>
      <Root />
    </AppProvider>
  );
}

/** The whole page as the window shows it; the suites render it as it is. */
export function Page() {
  return (
    <StrictMode>
      <ThemeProvider theme="lagoon">
        <App />
      </ThemeProvider>
    </StrictMode>
  );
}
