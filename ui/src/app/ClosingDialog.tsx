// What the window says while it closes: that it is saving, once that takes longer than a moment,
// and what could not be stored, with the choice to close anyway or keep the window. A restart says
// that it is restarting from the moment it is asked, and holds focus with the page behind it inert,
// so that nothing typed lands in a field that is about to go; it has no way out of its own
// (closing the window ends the restart). What it could not store it names as a close does, with
// the choice to restart anyway. One dialog says it all: focus never goes back to the page between
// one step and the next.
import { useLayoutEffect, useRef, useState } from "react";
import { Button, Dialog, quotedPart, Spinner, useWorkUnderWay } from "../design";
import { appInfo } from "../state";
import { saysRestarting, useWindowClosing, type ClosingStep, type Leaving, type UnsavedItem } from "./windowClosing";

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

type Shown = Exclude<ClosingStep, { step: "open" | "closing" }>;

/** Whether the window shows `step`: saving for a close only once that takes longer than a moment. */
const shows = (step: ClosingStep): step is Shown =>
  step.step === "unsaved" || saysRestarting(step) || (step.step === "saving" && step.shown);

/**
 * What leaving anyway does to the list: the plan never gets it, but for a change it is storing at
 * the very moment the window goes, which ends as the plan ends it. A restart's window goes once the
 * new one is open.
 */
export const CLOSING_LOSES = "If you close now, these changes are lost. Only a change the plan is storing at that moment may still be kept.";
export const RESTARTING_LOSES = "If you restart now, these changes are lost. Only a change the plan stores before the new window opens may still be kept.";

const WORDS: Record<Leaving, { loses: string; anyway: string }> = {
  close: { loses: CLOSING_LOSES, anyway: "Close anyway" },
  restart: { loses: RESTARTING_LOSES, anyway: "Restart anyway" },
};

export function ClosingDialog() {
  const { step, userWasAt, anyway, keepOpen } = useWindowClosing();
  const open = shows(step);
  // What the dialog said last stays while it fades out.
  const [said, setSaid] = useState<Shown>();
  if (open && said !== step) setSaid(step);

  const restarting = said !== undefined && saysRestarting(said);
  // The restart's dialog covers the toasts: it tells of the work under way (the update's download) itself.
  const work = useWorkUnderWay();
  const unsaved = said?.step === "unsaved" ? said : undefined;
  const words = WORDS[unsaved?.leaving ?? "close"];
  const footer = (
    <>
      <Button variant="secondary" onClick={keepOpen} autoFocus>
        Keep window open
      </Button>
      <Button variant="danger" onClick={anyway}>
        {words.anyway}
      </Button>
    </>
  );

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && keepOpen()}
      className={restarting ? "restarting-dialog" : "closing-dialog"}
      // The ✕ keeps the window, as Escape does: "Close" beside "Close anyway" would say the
      // opposite. A name of its own, not the footer's: two controls of one name are told apart by
      // nobody who hears them. A restart under way has none: the window's close ends it.
      closeLabel={restarting ? null : "Back to the window"}
      opener={userWasAt}
      title={restarting ? `Restarting ${appInfo.name}…` : unsaved ? "Not everything is saved" : "Saving your changes"}
      description={unsaved ? words.loses : undefined}
      footer={restarting ? undefined : footer}
    >
      {restarting ? (
        <p className="restarting-line">
          <Spinner size="sm" label="" />
          {work ?? "This window closes once the new one is open."}
        </p>
      ) : unsaved ? (
        <UnsavedList items={unsaved.items} />
      ) : (
        <p className="closing-saving">
          <Spinner size="sm" label="" />
          The window closes once they're stored.
        </p>
      )}
    </Dialog>
  );
}
