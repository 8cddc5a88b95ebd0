import { useId, useState } from "react";
import { ExternalLink, FolderSearch, Plus, X } from "lucide-react";
import { Button, goOn, goOnScope, IconButton, joinClasses } from "../../design";
import type { TaskActions } from "../../state";
import { errorToast, openFile, pickFilesToAttach, planCommands, revealFile } from "../../commands";
import { formatWhen } from "../../dates";
import type { Task, TaskFile } from "../../types";
import { FileBadge } from "./FileBadge";
import { attachPicked, fileExtension } from "./sheetModel";

export interface TaskFilesProps {
  task: Task;
  actions: Pick<TaskActions, "put">;
}

function FileLine({ task, file, actions }: TaskFilesProps & { file: TaskFile }) {
  const detach = () =>
    planCommands.detachFile(task.id, file.id, { owner: task.title }).then(actions.put, errorToast("Couldn't remove the file"));
  return (
    <li className={joinClasses("task-file", !file.exists && "missing")}>
      <FileBadge extension={fileExtension(file.name)} size={30} />
      <div className="task-file-text">
        <span className="ellipsis" title={file.path}>
          {file.name}
        </span>
        <span className="small muted">{file.exists ? `Attached ${formatWhen(file.added_at)}` : "Moved or deleted"}</span>
      </div>
      {file.exists && (
        <>
          <IconButton
            size="sm"
            label="Open"
            icon={<ExternalLink />}
            onClick={() => void openFile(file.path).catch(errorToast("Couldn't open the file"))}
          />
          <IconButton
            size="sm"
            label="Show in folder"
            icon={<FolderSearch />}
            onClick={() => void revealFile(file.path).catch(errorToast("Couldn't show the file"))}
          />
        </>
      )}
      <IconButton size="sm" label="Remove from task" icon={<X />} onClick={() => void detach()} />
    </li>
  );
}

/** The files attached to the task by their path: attach, open, show in folder, remove. */
export function TaskFiles({ task, actions }: TaskFilesProps) {
  const [busy, setBusy] = useState(false);
  const headingId = useId();
  const attach = () =>
    attachPicked(task.id, {
      pick: pickFilesToAttach,
      commands: planCommands,
      put: actions.put,
      setBusy,
      onError: errorToast("Couldn't attach the file"),
    });

  return (
    // A file's line, gone with the file removed from it, leaves focus to Attach files.
    <section {...goOnScope} className="sheet-section" aria-labelledby={headingId}>
      <div className="spread">
        <h3 id={headingId}>Files</h3>
        <Button {...goOn()} variant="ghost" size="sm" icon={<Plus />} loading={busy} onClick={() => void attach()}>
          Attach files
        </Button>
      </div>
      {task.files.length === 0 ? (
        <p className="small muted">Keep the drawings, quotes and documents for this task one click away.</p>
      ) : (
        <ul className="task-files">
          {task.files.map((file) => (
            <FileLine key={file.id} task={task} file={file} actions={actions} />
          ))}
        </ul>
      )}
    </section>
  );
}
