import { AppProvider } from "../state/appState";
import { Root } from "./Shell";

// The page inside the theme: the plan's store around the shell.
export function App() {
  return (
    <AppProvider>
      <Root />
    </AppProvider>
  );
}
