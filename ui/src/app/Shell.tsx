// The page's frame: sidebar, top bar, the current page, and the sheets over them.
import { useEffect, useRef, useState } from "react";
import { ChevronLeft, ChevronRight, Menu, Moon, Sparkles, Sun } from "lucide-react";
import { Button, IconButton, Sheet, Spinner, joinClasses } from "../design";
import { AssistantSheet } from "../features/assistant/AssistantSheet";
import { useTheme } from "../theme";
import { dailyUpdateCheck } from "../updates";
import { formatDuration, hasRunningTimer, isOnToday, trackedSeconds } from "../tasks";
import { TaskSheet } from "../features/task-sheet/TaskSheet";
import { appInfo, runFirstImport, sheetTask, useApp, useNow } from "../state/appState";
import { Logo } from "./Logo";
import { PageView } from "./PageView";
import { PAGES, pageRow, type PageKey } from "./pages";

const UPDATE_CHECK_DELAY_MS = 5000;

function prefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

function StatusLine() {
  const { actions } = useApp();
  const running = actions.tasks?.find(hasRunningTimer);
  const now = useNow(running !== undefined);
  return (
    <div className="ws-user" role="status" aria-live="polite">
      {running ? (
        <>
          <span className="pulse" aria-hidden="true" />
          <span className="ws-user-text ws-label">
            <strong className="ellipsis">{running.title}</strong>
            <span className="muted">{formatDuration(trackedSeconds(running, now), true)} so far</span>
          </span>
        </>
      ) : (
        <>
          <span className="ws-status-dot" aria-hidden="true" />
          <span className="ws-user-text ws-label">
            <strong>On this computer</strong>
            <span className="muted">Your plan stays private</span>
          </span>
        </>
      )}
    </div>
  );
}

export function Shell() {
  const { actions, projects, openId, closeTask, openedTask } = useApp();
  const { mode, setMode } = useTheme();
  const [page, setPage] = useState<PageKey>("today");
  const [collapsed, setCollapsed] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [askOpen, setAskOpen] = useState(false);
  const imported = useRef(false);
  const refresh = actions.refresh;

  useEffect(() => {
    // The ref survives the development double mount, so the import starts once per page load.
    if (!imported.current) {
      imported.current = true;
      void runFirstImport(refresh);
    }
    const timer = setTimeout(() => void dailyUpdateCheck(), UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [refresh]);

  const go = (next: PageKey) => {
    setPage(next);
    setMenuOpen(false);
  };

  const todayCount = (actions.tasks ?? []).filter((t) => isOnToday(t)).length;
  const dark = mode === "dark" || (mode === "system" && prefersDark());
  const title = pageRow(page).label;

  return (
    <div className={joinClasses("ws", collapsed && "collapsed", menuOpen && "menu-open")}>
      <aside className="ws-side">
        <div className="ws-side-top">
          <button type="button" className="brand" onClick={() => go("today")} aria-label={appInfo.name}>
            <Logo size={28} collapsible />
          </button>
          <IconButton
            className="ws-collapse"
            size="sm"
            label={collapsed ? "Expand sidebar" : "Collapse sidebar"}
            icon={collapsed ? <ChevronRight /> : <ChevronLeft />}
            onClick={() => setCollapsed((c) => !c)}
          />
        </div>
        <nav className="ws-nav" aria-label="Pages">
          {PAGES.map(({ page: key, icon: Icon, label }) => (
            <button
              key={key}
              type="button"
              className={joinClasses(page === key && "active")}
              aria-current={page === key ? "page" : undefined}
              title={collapsed ? label : undefined}
              onClick={() => go(key)}
            >
              <Icon size={19} aria-hidden="true" />
              <span className="ws-label">{label}</span>
              {key === "today" && todayCount > 0 ? <span className="ws-count ws-label">{todayCount}</span> : null}
            </button>
          ))}
        </nav>
        <StatusLine />
      </aside>
      <div className="ws-scrim" onClick={() => setMenuOpen(false)} aria-hidden="true" />
      <div className="ws-main">
        <header className="ws-top bar">
          <IconButton className="ws-menu" label="Open menu" icon={<Menu />} onClick={() => setMenuOpen(true)} />
          <h1 className="ws-title">{title}</h1>
          <span className="ws-top-spacer" />
          <Button variant="secondary" size="sm" icon={<Sparkles />} onClick={() => setAskOpen(true)}>
            Ask AI
          </Button>
          <IconButton
            label={dark ? "Light mode" : "Dark mode"}
            icon={dark ? <Sun /> : <Moon />}
            onClick={() => setMode(dark ? "light" : "dark", { persist: true })}
          />
        </header>
        <main className="ws-content">
          <PageView page={page} />
        </main>
      </div>
      <TaskSheet task={sheetTask(actions.tasks, openId, openedTask)} actions={actions} projects={projects} onClose={closeTask} />
      <Sheet side="right" title={appInfo.aiName} className="ask-sheet" open={askOpen} onOpenChange={setAskOpen}>
        <AssistantSheet />
      </Sheet>
    </div>
  );
}

/** The spinner until the first listing settles, then the shell. */
export function Root() {
  const { ready } = useApp();
  if (!ready) {
    return (
      <div className="boot">
        <Spinner size="lg" label={`Opening ${appInfo.name}`} />
      </div>
    );
  }
  return <Shell />;
}
