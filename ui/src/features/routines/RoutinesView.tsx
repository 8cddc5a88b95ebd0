import { useApp } from "../../state";
import { RoutineList } from "./RoutineList";

/** The routines page: the list, whose saves read the page's task list again. */
export function RoutinesView() {
  const { actions, projects } = useApp();
  return (
    <div className="page-narrow">
      <RoutineList projects={projects} onChanged={actions.refresh} />
    </div>
  );
}
