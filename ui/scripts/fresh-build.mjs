// The checks that read the built page (shape, cascade) must never judge a build older than its
// sources: build when there is none, or when any source changed after it.
import { execSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const sources = ["index.html", "vite.config.ts", "tsconfig.json", "package.json", "package-lock.json", "src", "public"];

// A folder counts with its own time too: removing or renaming a file in it changes only that.
function newest(path) {
  if (!existsSync(path)) return 0;
  const info = statSync(path);
  if (!info.isDirectory()) return info.mtimeMs;
  return readdirSync(path).reduce((latest, name) => Math.max(latest, newest(join(path, name))), info.mtimeMs);
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === "EPERM";
  }
}

const pause = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

/**
 * Removes the lock folder by moving it aside first, in one step. Removed in place it would stand
 * empty for a moment, and a waiter's rename replaces an empty folder: the waiter would hold the
 * lock, and the removal fail on the waiter's pid file.
 */
function letGo(lock) {
  const aside = `${lock}.gone.${process.pid}`;
  try {
    renameSync(lock, aside);
  } catch (error) {
    if (error.code === "ENOENT") return; // already gone
    throw error;
  }
  rmSync(aside, { recursive: true, force: true });
}

/**
 * Runs `fn` while this process holds the page's build lock: a folder that names its holder, put in
 * place whole by a rename, which fails while another holds it. The browser suites check the build a
 * file per process, all at once; the bundler refuses a second build of the same project, so the
 * others wait for the first. A lock whose holder has ended is taken over.
 */
function whileLocked(root, fn) {
  const lock = join(root, "node_modules", ".cache", "page-build.lock");
  const mine = `${lock}.${process.pid}`;
  mkdirSync(mine, { recursive: true });
  writeFileSync(join(mine, "pid"), String(process.pid));
  try {
    for (;;) {
      try {
        renameSync(mine, lock);
        break;
      } catch (error) {
        if (error.code !== "ENOTEMPTY" && error.code !== "EEXIST") throw error;
      }
      let holder = 0;
      try {
        holder = Number(readFileSync(join(lock, "pid"), "utf8"));
      } catch {
        continue; // released meanwhile
      }
      if (!(Number.isInteger(holder) && holder > 0 && isRunning(holder))) letGo(lock);
      else pause(100);
    }
    try {
      return fn();
    } finally {
      letGo(lock);
    }
  } finally {
    rmSync(mine, { recursive: true, force: true });
  }
}

function isFresh(root) {
  const built = join(root, "dist", "index.html");
  const builtAt = existsSync(built) ? statSync(built).mtimeMs : -1;
  const changedAt = Math.max(...sources.map((s) => newest(join(root, s))));
  return { fresh: builtAt >= changedAt, none: builtAt < 0 };
}

/**
 * Builds the page in `root` unless dist/ is at least as new as every source; says why it builds.
 * `command` builds it (npm's build script unless given).
 */
export function ensureFreshBuild(root, command = "npm run build") {
  if (isFresh(root).fresh) return;
  whileLocked(root, () => {
    // Another process may have built it while this one waited.
    const { fresh, none } = isFresh(root);
    if (fresh) return;
    console.log(none ? "No build found; building first." : "Sources changed since the last build; building again.");
    // Started from Vitest, the build would inherit NODE_ENV=test and bundle React's development
    // build, whose strict mode runs every effect twice.
    execSync(command, { cwd: root, stdio: "inherit", env: { ...process.env, NODE_ENV: "production" } });
  });
}

// Run on its own (`make ui`): build the page in this workspace only when it is stale.
if (process.argv[1] === fileURLToPath(import.meta.url)) ensureFreshBuild(dirname(dirname(fileURLToPath(import.meta.url))));
