import { useCallback, useRef, useState, type FormEvent } from "react";
import { flushSync } from "react-dom";
import { useApp } from "./appState";
import type { Bucket } from "../types";

/**
 * The text of a field that adds a task, and its submit. An add can wait on the plan for a while, so
 * the title leaves the field as it is sent and the field takes the next one meanwhile; a title whose
 * add fails comes back in front of whatever was typed since, so nothing typed is lost. Blank text is
 * never sent; a title goes out as typed.
 */
export function useAddTask(bucket: Bucket, project?: string) {
  const { actions } = useApp();
  const [text, setShown] = useState("");
  // The field's latest text: an answer arrives long after the render that sent its add.
  const latest = useRef("");
  // The failed titles put back at the field's front since the last submit.
  const returned = useRef("");
  const setText = useCallback((value: string) => {
    latest.current = value;
    setShown(value);
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const title = latest.current;
    if (title.trim() === "") return;
    returned.current = "";
    setText("");
    // Sent by the Add button, which disables itself as the field empties and so drops focus: the
    // next title is typed into the field, not lost on the page.
    const field = event.currentTarget instanceof HTMLFormElement ? event.currentTarget.querySelector("input") : null;
    if (field && document.activeElement !== field) field.focus();
    if (await actions.add(title, bucket, project)) return;
    const back = putBack(latest.current, returned.current, title);
    returned.current = back.front;
    // Shown at once: a key pressed before a later render would go into the text the field showed
    // before, and its change would overwrite the title that came back.
    flushSync(() => setText(back.text));
  };
  return { text, setText, blank: text.trim() === "", submit };
}

/**
 * The field's text once the add of `title` failed: the title in front of what was typed since it was
 * sent, one blank between. Adds are answered in order, so `returned`, the titles that earlier failed
 * adds put back meanwhile, were typed before it: it goes after them while the field still starts
 * with them. `front` is what then stands put back.
 */
function putBack(typed: string, returned: string, title: string) {
  const lead = returned !== "" && typed.startsWith(returned) ? returned : "";
  const front = lead === "" ? title : `${lead} ${title}`;
  const since = lead === "" ? typed : typed.slice(lead.length).replace(/^ /, "");
  return { front, text: since === "" ? front : `${front} ${since}` };
}
