import { useEffect } from "react";
import { isDesktop } from "../commands";
import { loadDialog } from "../native/lazy";
import { AppProvider } from "./appState";
import { Root } from "./Shell";

// The page inside the theme: the plan's store around the shell.
export function App() {
  useEffect(() => {
    // Placeholder until the task sheet and Reports, the dialog's callers, are in the page: it keeps
    // the dialog script in the build and exercises its loading inside the desktop shell.
    if (isDesktop()) void loadDialog().catch(() => undefined);
  }, []);
  return (
    <AppProvider>
      <Root />
    </AppProvider>
  );
}
