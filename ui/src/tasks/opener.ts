// A whole element that acts as one button opening its task (task rows, compact rows, cards), with
// buttons of its own inside.
import type { KeyboardEvent, MouseEvent } from "react";
import { FOCUS_KEY } from "../design";
import type { Task } from "../types";

/**
 * What a task's opener that moves is known by: a Board card set to another status is made anew in
 * that column, and focus goes back to it there rather than to the card now in its old place.
 */
export function taskFocusKey(task: Pick<Task, "id">) {
  return { [FOCUS_KEY]: `task-${task.id}` };
}

/** In the tab order; a click or Enter on the element itself opens. Enter on an inner button is that button's. */
export function openerProps(open: () => void) {
  return {
    role: "button",
    tabIndex: 0,
    onClick: () => open(),
    onKeyDown: (event: KeyboardEvent<HTMLElement>) => {
      if (event.key === "Enter" && event.target === event.currentTarget) {
        event.preventDefault();
        open();
      }
    },
  } as const;
}

/** A click handler for a button inside such an element: runs the action, and the element does not open. */
export function innerAction(action: () => unknown) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    void action();
  };
}
