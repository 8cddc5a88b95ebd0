// Must stay the first import: its module asks for the first listing before the others are evaluated.
import "./app/askFirstListing";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./app/index.css";
import { App } from "./app/App";
import { isDesktop } from "./commands";
import { ThemeProvider } from "./theme";

// The desktop window paints in software: it reports backdrop blur as supported but never draws it.
if (isDesktop()) document.documentElement.dataset.window = "desktop";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ThemeProvider theme="lagoon">
      <App />
    </ThemeProvider>
  </StrictMode>,
);
