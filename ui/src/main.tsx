// Must stay the first import: its module asks for the first listing before the others are evaluated.
import "./app/askFirstListing";
import { createRoot } from "react-dom/client";
import "./app/index.css";
import { Page } from "./app/App";
import { isDesktop } from "./commands";

// The desktop window paints in software: it reports backdrop blur as supported but never draws it.
if (isDesktop()) document.documentElement.dataset.window = "desktop";

createRoot(document.getElementById("root")!).render(<Page />);
