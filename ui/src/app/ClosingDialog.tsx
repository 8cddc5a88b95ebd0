// What the window says while it closes: that it is saving, once that takes longer than a moment,
// and what could not be stored, with the choice to close anyway or keep the window.
import { useState } from "react";
import { Button, Dialog, quotedPart, Spinner } from "../design";
import { useWindowClosing, type ClosingStep, type UnsavedItem } from "./windowClosing";

/** What a line of the list holds of the user's text. */
const SHOWN_OF_TEXT = 80;

/** The user's text on one line, cut to what a line of the list holds. */
const shownText = (text: string) => quotedPart(text.replace(/\s+/g, " ").trim(), SHOWN_OF_TEXT);

function UnsavedList({ items }: { items: readonly UnsavedItem[] }) {
  return (
    <ul className="closing-unsaved">
      {items.map((item, index) => (
        <li key={index}>
          <span className="closing-where">
            {item.where}
            {item.unanswered && " · Not answered"}
          </span>
          {item.partial ? (
            <span className="muted">Typed in part</span>
          ) : item.text.trim() === "" ? (
            <span className="muted">Left empty</span>
          ) : (
            <span className="closing-text">“{shownText(item.text)}”</span>
          )}
          {item.refused !== undefined && <span className="closing-refused">{item.refused}</span>}
        </li>
      ))}
    </ul>
  );
}

type Shown = Extract<ClosingStep, { step: "saving" | "unsaved" }>;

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
      description={unsaved ? "If you close now, these are lost." : undefined}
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
