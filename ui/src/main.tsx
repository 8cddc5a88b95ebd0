import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./app/index.css";
import { App } from "./app/App";
import { isDesktop } from "./commands";
import { startFirstListing } from "./state/appState";
import { ThemeProvider } from "./theme";

startFirstListing();
// The desktop window paints in software: it reports backdrop blur as supported but never draws it.
if (isDesktop()) document.documentElement.dataset.window = "desktop";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ThemeProvider theme="lagoon">
      <App />
    </ThemeProvider>
  </StrictMode>,
);
