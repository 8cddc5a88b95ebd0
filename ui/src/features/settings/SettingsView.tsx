// Settings: connecting outside assistant programs, the look, what stays private, the older
// organizer's plan, and the version. Each panel reads what it needs when the page opens.
import { useState, type ReactNode } from "react";
import { Bot, Copy, ShieldCheck } from "lucide-react";
import { Button, SegmentedControl, Select, toast } from "../../design";
import { appInfo, describeImport, useApp, useReadOnce } from "../../state";
import { appVersion, copyText, errorToast, mcpCommand, planCommands } from "../../commands";
import { useTheme } from "../../theme";
import { checkForUpdates, updatesEnabled } from "../../updates";
import { Panel } from "../../design";
import type { ImportStatus } from "../../types";
import { aboutLine, connectionSnippets, olderPlanWords } from "./settingsModel";

export interface PageIntroProps {
  title: ReactNode;
  text?: ReactNode;
  actions?: ReactNode;
}

/** The head of a page: a large title, a line under it, and the page's actions at the far end. */
export function PageIntro({ title, text, actions }: PageIntroProps) {
  return (
    <header className="page-intro spread">
      <div>
        <h2 className="page-title">{title}</h2>
        {text && <p className="muted">{text}</p>}
      </div>
      {actions}
    </header>
  );
}

export function AgentConnectionPanel() {
  const [path] = useReadOnce(mcpCommand, "");
  if (!path) return null;
  const title = (
    <span className="panel-title-icon">
      <Bot size={20} className="accent" aria-hidden="true" /> Use with your own AI
    </span>
  );
  return (
    <Panel title={title} className="span-2">
      <p className="muted small">
        Connect Claude, Codex or any MCP app to Quillmark. It can read your plan, add and update tasks, notes and
        timers, and pull time reports. It runs on this computer, and your agent only sees what it asks for.
      </p>
      {connectionSnippets(path).map(({ label, text }) => (
        <section key={label} className="snippet" aria-label={label}>
          <span className="field-label small">{label}</span>
          <div className="code-copy">
            <pre>{text}</pre>
            <Button
              variant="ghost"
              size="sm"
              icon={<Copy />}
              onClick={() => void copyText(text, { title: "Copied" }, "Couldn't copy")}
            >
              Copy
            </Button>
          </div>
        </section>
      ))}
    </Panel>
  );
}

const MODE_OPTIONS = [
  { value: "system", label: "Automatic" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

export function AppearancePanel() {
  const { theme, mode, setTheme, setMode, themes, themeInfo } = useTheme();
  const themeOptions = themes.map((key) => ({ value: key, label: themeInfo[key]?.label ?? key }));
  return (
    <Panel title="Appearance">
      <div className="stack">
        <SegmentedControl
          label="Mode"
          options={MODE_OPTIONS}
          value={mode}
          onValueChange={(value) => setMode(value, { persist: true })}
        />
        <Select
          label="Accent colour"
          options={themeOptions}
          value={theme}
          onValueChange={(value) => value !== "" && setTheme(value, { persist: true })}
        />
      </div>
    </Panel>
  );
}

const PRIVACY_LINES = [
  "Your tasks, notes, routines and time stay on this computer.",
  "Attached files aren't copied or uploaded. Tasks only remember where they are.",
  `${appInfo.aiName} only receives what you type and your open task titles, and only when you ask it something.`,
];

export function PrivacyPanel() {
  return (
    <Panel title="Privacy">
      {PRIVACY_LINES.map((line) => (
        <p key={line} className="privacy-line small">
          <ShieldCheck size={18} className="success" aria-hidden="true" />
          {line}
        </p>
      ))}
    </Panel>
  );
}

export function OlderPlanPanel() {
  const { actions } = useApp();
  const [status, setStatus] = useReadOnce<ImportStatus | null>(planCommands.quillmarkStatus, null);
  const [importing, setImporting] = useState(false);
  if (!status?.path) return null;

  const bringOver = async () => {
    setImporting(true);
    try {
      const summary = await planCommands.quillmarkImport();
      void actions.refresh();
      toast.add({
        title: "Checked the older Quillmark",
        description: `Brought in ${describeImport(summary)}.`,
        tone: "success",
      });
      setStatus(await planCommands.quillmarkStatus());
    } catch (error) {
      errorToast("Couldn't bring over the older plan")(error);
    } finally {
      setImporting(false);
    }
  };

  const words = olderPlanWords(status);
  return (
    <Panel title="Older Quillmark">
      <div className="settings-column">
        <p className="small">{words.text}</p>
        <p className="muted small mono path-text">{status.path}</p>
        <Button variant="secondary" size="sm" className="align-start" loading={importing} onClick={() => void bringOver()}>
          {words.button}
        </Button>
      </div>
    </Panel>
  );
}

export function AboutPanel() {
  const [version] = useReadOnce(appVersion, "");
  const [updates] = useReadOnce(updatesEnabled, false);
  const [checking, setChecking] = useState(false);

  const check = () => {
    setChecking(true);
    checkForUpdates()
      .catch(() => undefined)
      .finally(() => setChecking(false));
  };

  return (
    <Panel title="About">
      <div className="settings-column">
        <p className="small">{aboutLine(version ?? "")}</p>
        <div className="row">
          {updates && (
            <Button variant="secondary" size="sm" loading={checking} onClick={check}>
              Check for updates
            </Button>
          )}
          <a className="small" href={appInfo.supportUrl} target="_blank" rel="noreferrer">
            Contact support
          </a>
        </div>
      </div>
    </Panel>
  );
}

export function SettingsView() {
  return (
    <div className="settings">
      <PageIntro title="Settings" text="How Quillmark looks and bringing over an older plan." />
      <div className="settings-grid">
        <AgentConnectionPanel />
        <AppearancePanel />
        <PrivacyPanel />
        <OlderPlanPanel />
        <AboutPanel />
      </div>
    </div>
  );
}
