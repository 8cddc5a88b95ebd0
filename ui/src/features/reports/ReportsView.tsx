// What was done and where the time went in one week or one month, read from the native side for
// the period shown; copied or saved as Markdown.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import {
  ChartColumn,
  Check,
  ChevronLeft,
  ChevronRight,
  CircleCheck,
  CirclePlus,
  Clock,
  Copy,
  Download,
  TrendingUp,
} from "lucide-react";
import { Button, EmptyState, goOn, goOnScope, IconButton, SegmentedControl, Spinner, toast } from "../../design";
import { useApp, useRemembered, whenCurrent } from "../../state";
import { copyText, errorToast, isDesktop, pickSavePath, planCommands, withFailureToast } from "../../commands";
import { Panel } from "../../design";
import { formatDuration } from "../../tasks";
import type { Report, Task } from "../../types";
import { KpiCard } from "./KpiCard";
import { DayBars, ProjectBars } from "./ReportCharts";
import {
  busiestDayText,
  periodLabel,
  reportFileName,
  reportMarkdown,
  reportPeriod,
  samePeriod,
  reportStats,
  reportTitle,
  type ReportKind,
  type ReportPeriod,
  type ReportStats,
} from "./reportsModel";

const KINDS = [
  { value: "week", label: "Week" },
  { value: "month", label: "Month" },
];

const MARKDOWN_FILTER = [{ name: "Markdown", extensions: ["md"] }];

function ReportBody({ report, stats, kind }: { report: Report; stats: ReportStats; kind: ReportKind }) {
  const { openTask } = useApp();
  const busiest = stats.busiest;
  const taskButton = (task: Task, children: ReactNode) => (
    <button key={task.id} type="button" className="report-task" onClick={() => openTask(task)}>
      {children}
    </button>
  );
  return (
    <>
      <div className="kpi-grid">
        <KpiCard label="Done" value={report.done.length} icon={<CircleCheck size={18} />} />
        <KpiCard label="Time tracked" value={formatDuration(stats.total)} icon={<Clock size={18} />} />
        <KpiCard label="Added" value={report.added} icon={<CirclePlus size={18} />} />
        <KpiCard
          label="Busiest day"
          value={busiest ? busiestDayText(kind, busiest) : "None yet"}
          hint={busiest ? formatDuration(busiest.seconds) : undefined}
          icon={<TrendingUp size={18} />}
        />
      </div>
      <div className="ws-two">
        <Panel title="Time by day">
          {stats.total === 0 ? (
            <p className="muted">No time tracked in this {kind}. Start a timer on a task and it shows up here.</p>
          ) : (
            <DayBars stats={stats} kind={kind} />
          )}
        </Panel>
        <Panel title="Where the time went">
          {stats.projects.length === 0 ? <p className="muted">Nothing tracked yet.</p> : <ProjectBars stats={stats} />}
        </Panel>
      </div>
      <div className="ws-two">
        <Panel title={`Done (${report.done.length})`}>
          {stats.done.length === 0 ? (
            <EmptyState
              icon={<ChartColumn />}
              title="Nothing finished yet"
              description={`Tasks you mark done this ${kind} are listed here.`}
            />
          ) : (
            stats.done.map((group) => (
              <div key={group.project} className="report-group">
                <span className="ws-section">{group.project}</span>
                {group.tasks.map((task) => {
                  const tracked = stats.perTask.get(task.id) ?? 0;
                  return taskButton(
                    task,
                    <>
                      <Check size={16} className="success" aria-hidden="true" />
                      <span className="ellipsis">{task.title}</span>
                      {tracked > 0 && <span className="muted small">{formatDuration(tracked)}</span>}
                    </>,
                  );
                })}
              </div>
            ))
          )}
        </Panel>
        {report.overdue.length > 0 && (
          <Panel title="Still open and overdue">
            <div className="report-group">
              {report.overdue.map((task) =>
                taskButton(
                  task,
                  <>
                    <span className="ellipsis">{task.title}</span>
                    {task.project !== "" && <span className="muted small">{task.project}</span>}
                  </>,
                ),
              )}
            </div>
          </Panel>
        )}
      </div>
    </>
  );
}

export function ReportsView() {
  const [kind, setKind] = useState<ReportKind>("week");
  const [offset, setOffset] = useState(0);
  const period = useMemo(() => reportPeriod(kind, offset), [kind, offset]);
  // The answer is kept with the period it was asked for: a period without its own answer shows the spinner.
  const [answer, setAnswer] = useRemembered<{ period: ReportPeriod; report: Report } | undefined>("report", undefined);
  const report = answer && samePeriod(answer.period, period) ? answer.report : undefined;
  const stats = useMemo(
    () => report && reportStats(report, period.start, period.end, kind),
    [report, period, kind],
  );

  useEffect(() => {
    const from = Math.floor(period.start.getTime() / 1000);
    const to = Math.floor(period.end.getTime() / 1000);
    return whenCurrent(
      planCommands.report(from, to),
      (read) => setAnswer({ period, report: read }),
      errorToast("Couldn't build the report"),
    );
  }, [period]);

  const markdown = () => report && stats && reportMarkdown(reportTitle(kind, period.start, period.end), report, stats);

  const copy = async () => {
    const text = markdown();
    if (text === undefined) return;
    const copied = { title: "Report copied", description: "Paste it into an email or document." };
    await copyText(text, copied, "Couldn't copy the report");
  };

  const save = async () => {
    const text = markdown();
    if (text === undefined) return;
    await withFailureToast("Couldn't save the report", async () => {
      const path = await pickSavePath(reportFileName(period.start), MARKDOWN_FILTER);
      if (path == null) return;
      await planCommands.saveTextFile(path, text);
      toast.add({ title: "Report saved", description: path, tone: "success" });
    });
  };

  const choose = (next: string) => {
    setKind(next === "month" ? "month" : "week");
    setOffset(0);
  };

  return (
    <div className="reports">
      {/* Next, disabled at the current period, This week, gone there, and the report's buttons,
          disabled while it is read, leave focus to Previous. */}
      <div {...goOnScope} className="report-bar">
        <SegmentedControl label="Period" hideLabel options={KINDS} value={kind} onValueChange={choose} />
        <IconButton {...goOn()} label={`Previous ${kind}`} icon={<ChevronLeft />} onClick={() => setOffset((n) => n - 1)} />
        <h2 className="report-title">{periodLabel(kind, period.start, period.end)}</h2>
        <IconButton
          label={`Next ${kind}`}
          icon={<ChevronRight />}
          disabled={offset === 0}
          onClick={() => setOffset((n) => Math.min(0, n + 1))}
        />
        {offset !== 0 && (
          <button type="button" className="link-button" onClick={() => setOffset(0)}>
            This {kind}
          </button>
        )}
        <div className="report-actions">
          <Button variant="secondary" icon={<Copy />} disabled={!report} onClick={() => void copy()}>
            Copy
          </Button>
          {isDesktop() && (
            <Button variant="secondary" icon={<Download />} disabled={!report} onClick={() => void save()}>
              Save as file
            </Button>
          )}
        </div>
      </div>
      {report && stats ? (
        <ReportBody report={report} stats={stats} kind={kind} />
      ) : (
        <div className="boot-inline">
          <Spinner label="Building the report" />
        </div>
      )}
    </div>
  );
}
