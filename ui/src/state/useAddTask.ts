import { useState, type FormEvent } from "react";
import { useApp } from "./appState";
import type { Bucket } from "../types";

/**
 * The text of a field that adds a task, and its submit: blank text is never sent, and the field is
 * emptied only when a task came back, so nothing typed is lost when adding fails.
 */
export function useAddTask(bucket: Bucket, project?: string) {
  const { actions } = useApp();
  const [text, setText] = useState("");
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() === "") return;
    const added = await actions.add(text, bucket, project);
    if (added) setText("");
  };
  return { text, setText, blank: text.trim() === "", submit };
}
