// Notes: lines jotted down before deciding what they are, beside the plan's recent history.
import { useEffect } from "react";
import { Check, ListChecks, NotebookPen, StickyNote } from "lucide-react";
import { EmptyState, Field, HeldEntries, IconButton, toast, useEntryField } from "../../design";
import { useApp, type TaskActions, useReadOnce, useRemembered, whenCurrent } from "../../state";
import { planCommands, storedOrToast, withFailureToast } from "../../commands";
import { formatWhen } from "../../dates";
import { Panel } from "../../design";
import type { ActivityEntry, QuickNote, Task } from "../../types";

/** How many of the newest activity sentences the page shows. */
export const ACTIVITY_LIMIT = 60;

export interface QuickNotesPanelProps {
  actions: Pick<TaskActions, "refresh">;
  openTask: (task: Task) => void;
}

export function QuickNotesPanel({ actions, openTask }: QuickNotesPanelProps) {
  const [notes, setNotes] = useReadOnce<QuickNote[]>(planCommands.notes, []);
  // The answer is the open notes, which replace the shown ones.
  const note = useEntryField(
    "quick-note",
    (body, quiet) => storedOrToast("Couldn't save the note", async () => setNotes(await planCommands.addNote(body)), quiet),
    { what: "Quick note" },
  );

  const clear = ({ id, body }: QuickNote) =>
    withFailureToast("Couldn't clear the note", async () => setNotes(await planCommands.finishNote(id, { owner: body })));

  const makeTask = ({ id, body }: QuickNote) =>
    withFailureToast("Couldn't make a task", async () => {
      const task = await planCommands.noteToTask(id, { owner: body });
      setNotes((list) => list?.filter((note) => note.id !== id));
      void actions.refresh();
      toast.add({
        title: "Added to today",
        description: task.title,
        tone: "success",
        action: { label: "Open", onClick: () => openTask(task) },
      });
    });

  return (
    <Panel title="Quick notes">
      <form className="note-form" onSubmit={note.submit}>
        <StickyNote size={18} aria-hidden="true" />
        <Field
          ref={note.fieldRef}
          aria-label="New quick note"
          placeholder="Jot something down"
          value={note.text}
          onValueChange={note.setText}
          autoComplete="off"
        />
      </form>
      <HeldEntries held={note.held} onRetry={note.retry} onDiscard={note.discard} />
      {notes?.length === 0 && (
        <p className="muted small">Ideas, reminders, things to follow up. Turn any of them into a task later.</p>
      )}
      {notes && notes.length > 0 && (
        <ul className="notes">
          {notes.map((note) => (
            <li key={note.id}>
              <div className="note-text">
                <p>{note.body}</p>
                <span className="muted small">{formatWhen(note.created_at)}</span>
              </div>
              <IconButton
                size="sm"
                label="Make it a task for today"
                icon={<ListChecks />}
                onClick={() => void makeTask(note)}
              />
              <IconButton size="sm" label="Clear note" icon={<Check />} onClick={() => void clear(note)} />
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

export interface ActivityPanelProps {
  tasks: Task[] | undefined;
  openTask: (task: Task) => void;
}

/** The newest sentences of the activity log, read again whenever the task list changes. */
export function ActivityPanel({ tasks, openTask }: ActivityPanelProps) {
  const [entries, setEntries] = useRemembered<ActivityEntry[]>("activity", []);

  // A read overtaken by a newer one is dropped, so the shown entries follow the latest list.
  useEffect(() => whenCurrent(planCommands.activity(ACTIVITY_LIMIT), setEntries, () => setEntries([])), [tasks]);

  const byId = new Map((tasks ?? []).map((task) => [task.id, task]));
  return (
    <Panel title="Activity">
      {entries.length === 0 ? (
        <EmptyState
          icon={<NotebookPen />}
          title="No activity yet"
          description="Tasks you add, start and finish show up here."
        />
      ) : (
        <ul className="activity">
          {entries.map((entry) => {
            const task = entry.task_id == null ? undefined : byId.get(entry.task_id);
            return (
              <li key={entry.id}>
                <span className="activity-dot" aria-hidden="true" />
                <div className="activity-text">
                  {task ? (
                    <button type="button" className="link-button" onClick={() => openTask(task)}>
                      {entry.summary}
                    </button>
                  ) : (
                    <span>{entry.summary}</span>
                  )}
                  <span className="muted small">{formatWhen(entry.at)}</span>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </Panel>
  );
}

export function NotesView() {
  const { actions, openTask } = useApp();
  return (
    <div className="ws-two">
      <QuickNotesPanel actions={actions} openTask={openTask} />
      <ActivityPanel tasks={actions.tasks} openTask={openTask} />
    </div>
  );
}
