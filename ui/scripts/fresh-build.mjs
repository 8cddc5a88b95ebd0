// The checks that read the built page (shape, cascade) must never judge a build older than its
// sources: build when there is none, or when any source changed after it.
import { execSync } from "node:child_process";
import { existsSync, readdirSync, statSync } from "node:fs";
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

/** Builds the page in `root` unless dist/ is at least as new as every source; says why it builds. */
export function ensureFreshBuild(root) {
  const built = join(root, "dist", "index.html");
  const builtAt = existsSync(built) ? statSync(built).mtimeMs : -1;
  const changedAt = Math.max(...sources.map((s) => newest(join(root, s))));
  if (builtAt >= changedAt) return;
  console.log(builtAt < 0 ? "No build found; building first." : "Sources changed since the last build; building again.");
  // Started from Vitest, the build would inherit NODE_ENV=test and bundle React's development build,
  // whose strict mode runs every effect twice.
  execSync("npm run build", { cwd: root, stdio: "inherit", env: { ...process.env, NODE_ENV: "production" } });
}

// Run on its own (`make ui`): build the page in this workspace only when it is stale.
if (process.argv[1] === fileURLToPath(import.meta.url)) ensureFreshBuild(dirname(dirname(fileURLToPath(import.meta.url))));
