// Stands where the task sheet is in view tests: what the app state says is open, as text.
import { screen } from "@testing-library/react";
import type { useApp as UseApp } from "../src/state/appState";

/** Takes the test's own `useApp`, imported after its mocks are in place. */
export function openedProbe(useApp: typeof UseApp) {
  function Opened() {
    const { openId, openedTask } = useApp();
    return <output aria-label="opened">{openId === undefined ? "" : `${openId} ${openedTask?.title}`}</output>;
  }
  const opened = () => screen.getByLabelText("opened").textContent;
  return { Opened, opened };
}
