import { Bell, Clock, Pencil, Plus, Repeat, Trash2 } from "lucide-react";
import { Button, EmptyState, IconButton, Switch, joinClasses, toast } from "../../design";
import { useReadOnce } from "../../state";
import { planCommands, withFailureToast } from "../../commands";
import { Panel } from "../../design";
import { describeDays, formatMinuteOfDay, formatMinutes } from "../../tasks";
import type { Routine, RoutineInput } from "../../types";
import { RoutineDialog } from "./RoutineDialog";
import { openEdit, useShownEdit } from "./routineEdits";
import { newRoutine } from "./routineModel";

const ICON = 13;

export interface RoutineListProps {
  projects: string[];
  /** Called after every save: saving runs today's routines, which can put a task on Today. */
  onChanged: () => unknown;
}

function RoutineMeta({ routine }: { routine: Routine }) {
  const estimate = formatMinutes(routine.estimate_minutes);
  return (
    <span className="task-meta">
      {routine.project !== "" && <span className="task-project">{routine.project}</span>}
      <span className="task-meta-item">
        <Repeat size={ICON} />
        {describeDays(routine.days)}
      </span>
      {routine.remind_minute != null && (
        <span className="task-meta-item">
          <Bell size={ICON} />
          {formatMinuteOfDay(routine.remind_minute)}
        </span>
      )}
      {estimate && (
        <span className="task-meta-item">
          <Clock size={ICON} />
          {estimate}
        </span>
      )}
      {!routine.active && <span className="task-meta-item">Paused</span>}
    </span>
  );
}

interface RoutineLineProps {
  routine: Routine;
  onEdit: () => void;
  onActive: (active: boolean) => void;
  onDelete: () => void;
}

function RoutineLine({ routine, onEdit, onActive, onDelete }: RoutineLineProps) {
  const { title, active } = routine;
  return (
    <li className={joinClasses(!active && "paused")}>
      <Switch
        checked={active}
        onCheckedChange={onActive}
        label={<span className="sr-only">{active ? `Pause ${title}` : `Turn on ${title}`}</span>}
      />
      <button type="button" className="routine-text" onClick={onEdit}>
        <span className="routine-title">{title}</span>
        <RoutineMeta routine={routine} />
      </button>
      <IconButton size="sm" label={`Edit ${title}`} icon={<Pencil />} onClick={onEdit} />
      <IconButton size="sm" label={`Delete ${title}`} icon={<Trash2 />} onClick={onDelete} />
    </li>
  );
}

/** The routines with their switches, and the dialog that adds and edits them. */
export function RoutineList({ projects, onChanged }: RoutineListProps) {
  // A failed first read leaves an empty list and says nothing; a failed reread keeps what was listed.
  const [routines, setRoutines] = useReadOnce<Routine[]>(planCommands.routines, []);
  const editing = useShownEdit();
  const load = () => planCommands.routines().then(setRoutines, () => undefined);

  const save = async (routine: RoutineInput, quiet = false): Promise<Routine | undefined> => {
    const saving = planCommands.saveRoutine(routine);
    const saved = await (quiet ? saving.catch(() => undefined) : withFailureToast("Couldn't save the routine", () => saving));
    if (!saved) return undefined;
    void load();
    void onChanged();
    return saved;
  };

  const remove = async (routine: Routine) => {
    if (routine.id == null) return;
    const id = routine.id;
    const deleted = await withFailureToast("Couldn't delete the routine", () => planCommands.deleteRoutine(id, { owner: routine.title }).then(() => true));
    if (!deleted) return;
    void load();
    toast.add({ title: "Routine deleted", description: `${routine.title}. Tasks it already added stay on your list.` });
  };

  const openNew = () => openEdit(newRoutine());

  return (
    <div className="stack routines">
      <Panel
        title="Routines"
        action={
          <Button icon={<Plus />} onClick={openNew}>
            New routine
          </Button>
        }
      >
        <p className="muted">
          Things you do on a schedule. Quillmark puts them on your Today list on the right days, and reminds you at the
          time you pick. If one isn't done, it carries over instead of piling up.
        </p>
        {routines?.length === 0 && (
          <EmptyState
            icon={<Repeat />}
            title="No routines yet"
            description="Try “Check site emails” on weekdays at 9 AM, or “Send the weekly report” on Fridays."
            action={
              <Button variant="secondary" onClick={openNew}>
                Add a routine
              </Button>
            }
          />
        )}
        {routines && routines.length > 0 && (
          <ul className="routine-list">
            {routines.map((routine) => (
              <RoutineLine
                key={String(routine.id)}
                routine={routine}
                onEdit={() => openEdit(routine)}
                onActive={(active) => void save({ ...routine, active })}
                onDelete={() => void remove(routine)}
              />
            ))}
          </ul>
        )}
      </Panel>
      {/* Keyed by the edit: a dialog shown again after its save failed opens anew on its copy. */}
      {editing && <RoutineDialog key={editing.serial} edit={editing} projects={projects} save={save} />}
    </div>
  );
}
