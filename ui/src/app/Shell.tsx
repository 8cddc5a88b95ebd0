// The page's frame: sidebar, top bar, the current page, and the sheets over them.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { ChevronLeft, ChevronRight, Menu, Moon, Sparkles, Sun } from "lucide-react";
import { Button, IconButton, Pulse, Sheet, Spinner, guardFocus, joinClasses, moveFocus } from "../design";
import { AssistantSheet } from "../features/assistant/AssistantSheet";
import { useTheme } from "../theme";
import { dailyUpdateCheck } from "../updates";
import { formatDuration, hasRunningTimer, isOnToday, trackedSeconds } from "../tasks";
import { TaskSheet } from "../features/task-sheet/TaskSheet";
import { ClosingDialog } from "./ClosingDialog";
import { keepFocus } from "./focusKeeper";
import { appInfo, runFirstImport, sheetTask, useApp, useNow } from "../state/appState";
import { Logo } from "./Logo";
import { PageView } from "./PageView";
import { PAGES, pageRow, type PageKey } from "./pages";
import { followWindowActivity } from "./windowActivity";

const UPDATE_CHECK_DELAY_MS = 5000;

function prefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

// The width at which the sidebar turns into a drawer.
const NARROW = "(max-width: 860px)";

function useNarrow(): boolean {
  return useSyncExternalStore(
    (changed) => {
      const query = window.matchMedia?.(NARROW);
      query?.addEventListener("change", changed);
      return () => query?.removeEventListener("change", changed);
    },
    () => window.matchMedia?.(NARROW).matches ?? false,
  );
}

/**
 * The narrow window's drawer: while open, Escape closes it, focus moves into it and the page behind
 * is inert; on closing, focus goes back to the menu button. A window widened past the drawer closes it.
 */
function useDrawer(narrow: boolean) {
  const [open, setOpen] = useState(false);
  const side = useRef<HTMLElement>(null);
  const menu = useRef<HTMLButtonElement>(null);
  const wasOpen = useRef(false);

  useEffect(() => {
    if (!narrow) setOpen(false);
  }, [narrow]);

  useEffect(() => {
    if (open) {
      wasOpen.current = true;
      const current = side.current?.querySelector<HTMLElement>("nav button[aria-current=page], nav button");
      if (current) moveFocus(current);
      const onKey = (event: KeyboardEvent) => {
        if (event.key === "Escape") setOpen(false);
      };
      document.addEventListener("keydown", onKey);
      return () => document.removeEventListener("keydown", onKey);
    }
    if (wasOpen.current) {
      wasOpen.current = false;
      if (narrow && menu.current) moveFocus(menu.current);
    }
    return undefined;
  }, [open, narrow]);

  return { open, setOpen, side, menu };
}

function StatusLine() {
  const { actions } = useApp();
  const running = actions.tasks?.find(hasRunningTimer);
  const now = useNow(running !== undefined);
  return (
    <div className="ws-user" role="status" aria-live="polite">
      {running ? (
        <>
          <Pulse />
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
  const { actions, projects, openId, closeTask, openedTask, fieldDrafts } = useApp();
  const { mode, setMode } = useTheme();
  const [page, setPage] = useState<PageKey>("today");
  const [collapsed, setCollapsed] = useState(false);
  const narrow = useNarrow();
  const { open: menuOpen, setOpen: setMenuOpen, side, menu } = useDrawer(narrow);
  const [askOpen, setAskOpen] = useState(false);
  const imported = useRef(false);
  const refresh = actions.refresh;

  const shell = useRef<HTMLDivElement>(null);
  useEffect(() => (shell.current ? keepFocus(shell.current) : undefined), []);
  useEffect(() => guardFocus(), []);

  useEffect(() => {
    // The ref survives the development double mount, so the import starts once per page load.
    if (!imported.current) {
      imported.current = true;
      void runFirstImport(refresh);
    }
    const timer = setTimeout(() => void dailyUpdateCheck(), UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [refresh]);

  useEffect(() => followWindowActivity(), []);

  // The page scrolls as a whole, so a view would open where the last one was scrolled to: each
  // opens at its top, before it is painted.
  useLayoutEffect(() => {
    if (document.scrollingElement) document.scrollingElement.scrollTop = 0;
  }, [page]);

  const go = (next: PageKey) => {
    setPage(next);
    setMenuOpen(false);
  };

  const todayCount = (actions.tasks ?? []).filter((t) => isOnToday(t)).length;
  const dark = mode === "dark" || (mode === "system" && prefersDark());
  const title = pageRow(page).label;

  return (
    <div ref={shell} className={joinClasses("ws", collapsed && "collapsed", menuOpen && "menu-open")}>
      {/* A drawer out of sight takes no focus; an open one leaves none to the page behind it. */}
      <aside className="ws-side" ref={side} inert={narrow && !menuOpen}>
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
      <div className="ws-main" inert={narrow && menuOpen}>
        <header className="ws-top bar">
          <IconButton ref={menu} className="ws-menu" label="Open menu" icon={<Menu />} onClick={() => setMenuOpen(true)} />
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
      <TaskSheet
        task={sheetTask(actions.tasks, openId, openedTask)}
        actions={actions}
        drafts={fieldDrafts}
        projects={projects}
        onClose={closeTask}
      />
      <Sheet side="right" title={appInfo.aiName} className="ask-sheet" open={askOpen} onOpenChange={setAskOpen}>
        <AssistantSheet />
      </Sheet>
      <ClosingDialog />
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
