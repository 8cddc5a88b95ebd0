// What the window says while it closes: that it is saving, once that takes longer than a moment,
// and what could not be stored, with the choice to close anyway or keep the window.
import { useState } from "react";
import { Button, Dialog, Spinner } from "../design";
import { useWindowClosing, type ClosingStep, type UnsavedItem } from "./windowClosing";

const SHOWN_OF_TEXT = 80;

/** The user's text on one line, cut after a whole word to what a line of the list holds. */
function shownText(text: string): string {
  const line = text.replace(/\s+/g, " ").trim();
  if (line.length <= SHOWN_OF_TEXT) return line;
  const cut = line.slice(0, SHOWN_OF_TEXT + 1);
  const space = cut.lastIndexOf(" ");
  return `${(space > 0 ? cut.slice(0, space) : cut.slice(0, SHOWN_OF_TEXT)).trimEnd()}…`;
}

function UnsavedList({ items }: { items: readonly UnsavedItem[] }) {
  return (
    <ul className="closing-unsaved">
      {items.map((item, index) => (
        <li key={index}>
          <span className="closing-where">
            {item.where}
            {item.unanswered && " · Not answered"}
          </span>
          {item.text.trim() === "" ? <span className="muted">Left empty</span> : <span className="closing-text">“{shownText(item.text)}”</span>}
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
