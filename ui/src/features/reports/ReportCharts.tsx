// The two charts of a report: a bar per day and a bar per project. A project bar is a progress
// element; a day's bar is an element whose height the style sheet takes from its share, since an
// upright progress element is drawn full height by some engines.
import type { CSSProperties } from "react";
import { formatDuration } from "../../tasks";
import type { ReportKind, ReportStats } from "./reportsModel";

/** A day needs at least an hour of tracked time to fill its bar. */
const FULL_BAR_MINIMUM = 3600;

export function DayBars({ stats, kind }: { stats: ReportStats; kind: ReportKind }) {
  const scale = Math.max(FULL_BAR_MINIMUM, ...stats.days.map((day) => day.seconds));
  const total = formatDuration(stats.total);
  return (
    <>
      <div className={`day-bars ${kind}`} role="img" aria-label={`Time tracked each day, ${total} in total`}>
        {stats.days.map((day) => (
          <div key={day.start} className="day-bar" tabIndex={day.seconds > 0 ? 0 : undefined}>
            <span className="day-bar-tip">
              {day.long} · {day.seconds > 0 ? formatDuration(day.seconds) : "No time tracked"}
            </span>
            <span className="day-bar-track">
              <span className="day-bar-fill" style={{ "--share": day.seconds / scale } as CSSProperties} />
            </span>
            <span className="day-bar-label">{day.short}</span>
          </div>
        ))}
      </div>
      <table className="sr-only">
        <caption>Time tracked each day</caption>
        <tbody>
          {stats.days.map((day) => (
            <tr key={day.start}>
              <th scope="row">{day.long}</th>
              <td>{formatDuration(day.seconds)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}

export function ProjectBars({ stats }: { stats: ReportStats }) {
  const largest = stats.projects[0]?.seconds ?? 0;
  return (
    <ul className="project-bars">
      {stats.projects.map((project) => (
        <li key={project.name} className="project-bar">
          <div>
            <span className="ellipsis">{project.name}</span>
            <span className="muted">
              {formatDuration(project.seconds)} · {Math.round((project.seconds / stats.total) * 100)}%
            </span>
          </div>
          <progress max={largest} value={project.seconds} aria-label={project.name} />
        </li>
      ))}
    </ul>
  );
}
