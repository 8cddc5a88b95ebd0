import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./app/index.css";
import { App } from "./app/App";
import { ThemeProvider } from "./theme";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ThemeProvider theme="lagoon">
      <App />
    </ThemeProvider>
  </StrictMode>,
);
