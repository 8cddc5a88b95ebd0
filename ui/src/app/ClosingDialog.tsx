// What the window says while it closes: that it is saving, once that takes longer than a moment,
// and what could not be stored, with the choice to close anyway or keep the window.
import { useLayoutEffect, useRef, useState } from "react";
import { Button, Dialog, quotedPart, Spinner } from "../design";
import { useWindowClosing, type ClosingStep, type UnsavedItem } from "./windowClosing";

/** What a line of the list holds of the user's text. */
const SHOWN_OF_TEXT = 80;

/** The user's text on one line, cut to what a line of the list holds. */
const shownText = (text: string) => quotedPart(text.replace(/\s+/g, " ").trim(), SHOWN_OF_TEXT);

/**
 * Whether the list is longer than the room the dialog has for it: it then scrolls between the
 * dialog's words and its buttons, and takes focus, so that it scrolls by keyboard too.
 */
function useScrolls(items: readonly UnsavedItem[]) {
  const list = useRef<HTMLUListElement>(null);
  const [scrolls, setScrolls] = useState(false);
  useLayoutEffect(() => {
    const measure = () => setScrolls(list.current !== null && list.current.scrollHeight > list.current.clientHeight + 1);
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [items]);
  return { list, scrolls };
}

function UnsavedList({ items }: { items: readonly UnsavedItem[] }) {
  const { list, scrolls } = useScrolls(items);
  return (
    <ul ref={list} className="closing-unsaved" tabIndex={scrolls ? 0 : undefined} aria-label={scrolls ? "Not stored" : undefined}>
      {items.map((item, index) => (
        <li key={index}>
          <span className="closing-where">
            {item.where}
            {item.unanswered && " · Not answered"}
          </span>
          {item.partial ? (
            <span className="muted">Typed in part</span>
          ) : item.text === undefined ? null : item.text.trim() === "" ? (
            <span className="muted">Left empty</span>
          ) : (
            <span className="closing-text">“{shownText(item.text)}”</span>
          )}
          {item.change !== undefined && <span className="closing-change">{item.change}</span>}
          {item.refused !== undefined && <span className="closing-refused">{item.refused}</span>}
        </li>
      ))}
    </ul>
  );
}

type Shown = Extract<ClosingStep, { step: "saving" | "unsaved" }>;

/**
 * What closing anyway does to the list: the plan never gets it, but for a change it is storing at
 * the very moment the window goes, which ends as the plan ends it.
 */
export const CLOSING_LOSES = "If you close now, these are lost. Only one the plan is storing at that very moment may still be kept.";

export function ClosingDialog() {
  const { step, userWasAt, closeAnyway, keepOpen } = useWindowClosing();
  const open = (step.step === "saving" && step.shown) || step.step === "unsaved";
  // What the dialog said last stays while it fades out.
  const [said, setSaid] = useState<Shown>();
  if (open && said !== step) setSaid(step as Shown);

  const unsaved = said?.step === "unsaved" ? said.items : undefined;
  const footer = (
    <>
      <Button variant="secondary" onClick={keepOpen} autoFocus>
        Keep window open
      </Button>
      <Button variant="danger" onClick={closeAnyway}>
        Close anyway
      </Button>
    </>
  );

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && keepOpen()}
      className="closing-dialog"
      // The ✕ keeps the window, as Escape does: "Close" beside "Close anyway" would say the
      // opposite. A name of its own, not the footer's: two controls of one name are told apart by
      // nobody who hears them.
      closeLabel="Back to the window"
      opener={userWasAt}
      title={unsaved ? "Not everything is saved" : "Saving your changes"}
      description={unsaved ? CLOSING_LOSES : undefined}
      footer={footer}
    >
      {unsaved ? (
        <UnsavedList items={unsaved} />
      ) : (
        <p className="closing-saving">
          <Spinner size="sm" label="" />
          The window closes once they're stored.
        </p>
      )}
    </Dialog>
  );
}
