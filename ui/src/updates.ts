// The page decides when to look for a new version: quietly at most once a day, and
// whenever the user asks from Settings. The shell's updater does the rest.
import { callDesktopCommand, errorMessage, isDesktop, loadUpdater, type Update } from "./commands";
import { toast } from "./design/toast";
import { restartApp } from "./restarting";

export const LAST_CHECK_KEY = "quillmark-last-update-check";
export const CHECK_INTERVAL_MS = 1440 * 60 * 1000;

/** Whether the build carries an updater; false outside the desktop shell or when the question fails. */
export async function updatesEnabled(): Promise<boolean> {
  if (!isDesktop()) return false;
  try {
    return (await callDesktopCommand<boolean>("updates_enabled")) === true;
  } catch {
    return false;
  }
}

/**
 * How the shell's answer begins when a new version that could not start stays installed: the one
 * it replaced could not be put back.
 */
export const NOT_PUT_BACK = "Could not put the previous version back";

let installing = false;

async function installUpdate(update: Update): Promise<void> {
  // A second press while the first install runs would start a second download.
  if (installing) return;
  installing = true;
  try {
    // Installed only once the page may go: what it holds unsaved is stored first, or the user
    // chose to lose it. A window kept open instead still runs the version that works, and is
    // offered the update as before.
    await restartApp(() => toast.during(update.downloadAndInstall(), { title: "Downloading the update…" }));
  } catch (error) {
    const description = errorMessage(error);
    // The shell puts the version that worked back before it answers; when it could not, saying
    // the update didn't install would be untrue.
    const title = description.startsWith(NOT_PUT_BACK) ? "The update is installed but doesn't start" : "The update didn't install";
    toast.add({ title, description, tone: "danger" });
  } finally {
    installing = false;
  }
}

function offer(update: Update): void {
  const firstLine = (update.body ?? "").split(/\r?\n/)[0];
  toast.add({
    title: `Quillmark ${update.version} is available`,
    description: firstLine || "Install it now; Quillmark restarts in a few seconds.",
    tone: "info",
    timeout: 0,
    action: { label: "Update and restart", onClick: () => void installUpdate(update) },
  });
}

/**
 * Checks once; resolves with the offered version, or nothing. Quietly, only an offer is shown.
 * Rejects only when the updater script cannot be loaded.
 */
export async function checkForUpdates(quiet = false): Promise<string | undefined> {
  if (!(await updatesEnabled())) return undefined;
  const updater = await loadUpdater();
  let update: Update | null;
  try {
    update = await updater.check({});
  } catch (error) {
    if (!quiet) toast.add({ title: "Couldn't check for updates", description: errorMessage(error), tone: "warning" });
    return undefined;
  }
  localStorage.setItem(LAST_CHECK_KEY, String(Date.now()));
  if (update) {
    offer(update);
    return update.version;
  }
  if (!quiet) toast.add({ title: "Quillmark is up to date", tone: "success" });
  return undefined;
}

/** A quiet check when the last successful one is more than a day old. */
export async function dailyUpdateCheck(): Promise<void> {
  const last = Number(localStorage.getItem(LAST_CHECK_KEY) ?? 0);
  if (Date.now() - last > CHECK_INTERVAL_MS) {
    await checkForUpdates(true).catch(() => undefined);
  }
}
