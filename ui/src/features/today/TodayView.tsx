// The page the app opens on: what the day holds, what runs, and what was done.
import { ArrowRight, Bell, Check, ListTodo, TriangleAlert } from "lucide-react";
import { Button, EmptyState, joinClasses } from "../../design";
import { useApp, useNow, type TaskActions } from "../../state";
import { TaskMeta, TaskRow, hasRunningTimer, innerAction, openerProps, type TaskRowProps } from "../../tasks";
import type { Task } from "../../types";
import { FocusCard } from "./FocusCard";
import { QuickAdd } from "./QuickAdd";
import { todayModel, type TodayModel } from "./todayModel";

const EMPTY: Record<"all-done" | "clear", { title: string; description: string }> = {
  "all-done": { title: "All done for today", description: "Nice work. Pull something in from this week if you have time." },
  clear: { title: "A clear day", description: "Add what you want to get done above." },
};

function TodayHeader({ model, onOpen }: { model: TodayModel; onOpen: (task: Task) => void }) {
  return (
    <header className="today-head">
      <span className="today-date">{model.date}</span>
      <h2>{model.greeting}</h2>
      <p className="muted">{model.summary.join(" · ")}</p>
      {model.notices.length > 0 && (
        <div className="today-notes">
          {model.notices.map((notice) => (
            <button
              key={notice.kind}
              type="button"
              className={joinClasses("today-note", notice.kind === "overdue" && "tone-danger")}
              onClick={() => onOpen(notice.task)}
            >
              {notice.kind === "overdue" ? <TriangleAlert size={14} /> : <Bell size={14} />}
              {notice.text}
            </button>
          ))}
        </div>
      )}
    </header>
  );
}

/** A this-week task in the fold: opens like a row, and "Do today" moves it without opening it. */
function LaterRow({ task, now, actions, onOpen }: TaskRowProps & { actions: Pick<TaskActions, "update"> }) {
  return (
    <div {...openerProps(() => onOpen(task))} className="task-row compact" aria-label={task.title}>
      <div className="task-text">
        <div className="task-title">{task.title}</div>
        <TaskMeta task={task} now={now} />
      </div>
      <Button variant="ghost" size="sm" onClick={innerAction(() => actions.update(task.id, { bucket: "today" }))}>
        Do today
      </Button>
    </div>
  );
}

export function TodayView() {
  const { actions, openTask } = useApp();
  const tasks = actions.tasks;
  const now = useNow(tasks?.some(hasRunningTimer) ?? false);
  const model = todayModel(tasks ?? [], now);
  const row = (task: Task) => <TaskRow key={task.id} task={task} now={now} actions={actions} onOpen={openTask} />;

  return (
    <div className="today page-narrow">
      <TodayHeader model={model} onOpen={openTask} />
      <QuickAdd bucket="today" placeholder="What do you want to get done today?" />
      {model.running.map((task) => (
        <FocusCard key={task.id} task={task} now={now} actions={actions} onOpen={openTask} />
      ))}
      <section className="today-list" aria-label="Today">
        {model.total > 0 && (
          <progress className="day-progress" max={model.total} value={model.doneToday.length} aria-label="Done today" />
        )}
        {model.list === "rows" && <div className="task-list">{model.open.map(row)}</div>}
        {model.list === "rest-done" && <p className="muted">Everything else for today is done.</p>}
        {(model.list === "all-done" || model.list === "clear") && (
          <EmptyState icon={<ListTodo />} {...EMPTY[model.list]} />
        )}
      </section>
      {model.doneToday.length > 0 && (
        <details className="fold">
          <summary>
            <Check size={16} /> Done today <span className="fold-count">{model.doneToday.length}</span>
          </summary>
          <div className="task-list">{model.doneToday.map(row)}</div>
        </details>
      )}
      {model.laterThisWeek.length > 0 && (
        <details className="fold">
          <summary>
            <ArrowRight size={16} /> Later this week <span className="fold-count">{model.laterThisWeek.length}</span>
          </summary>
          <div className="task-list">
            {model.laterThisWeek.map((task) => (
              <LaterRow key={task.id} task={task} now={now} actions={actions} onOpen={openTask} />
            ))}
          </div>
        </details>
      )}
    </div>
  );
}
