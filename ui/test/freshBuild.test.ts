// @vitest-environment node
// The page is built again when stale, once, however many suites check it at the same moment: the
// browser suites do, a file per process, and the bundler refuses a second build of one project.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

const freshBuild = fileURLToPath(new URL("../scripts/fresh-build.mjs", import.meta.url));

// A stand-in build: it notes each start, takes a moment (as a real build does, long enough for the
// others to check meanwhile) and writes the built page.
const BUILD = `
import { appendFileSync, mkdirSync, writeFileSync } from "node:fs";
appendFileSync("builds.log", process.pid + "\\n");
Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 400);
mkdirSync("dist", { recursive: true });
writeFileSync("dist/index.html", "built");
`;

let root = "";
beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "fresh-build-"));
  mkdirSync(join(root, "src"));
  writeFileSync(join(root, "src", "main.ts"), "export {};");
  writeFileSync(join(root, "build.mjs"), BUILD);
});
afterEach(() => rmSync(root, { recursive: true, force: true }));

/** Runs ensureFreshBuild in a process of its own; resolves with its exit status and output. */
function check(): Promise<{ status: number | null; output: string }> {
  const script = `import(${JSON.stringify(freshBuild)}).then((m) => m.ensureFreshBuild(${JSON.stringify(root)}, "node build.mjs"))`;
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ["--input-type=module", "-e", script], { cwd: root });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("close", (status) => resolve({ status, output }));
  });
}

const builds = () => readFileSync(join(root, "builds.log"), "utf8").split("\n").filter(Boolean);

describe("ensureFreshBuild", () => {
  it("builds a stale page once while five processes check it at the same moment, and each of them ends with it built", async () => {
    const results = await Promise.all(Array.from({ length: 5 }, check));
    for (const { status, output } of results) expect(status, output).toBe(0);
    expect(builds()).toHaveLength(1);
    expect(readFileSync(join(root, "dist", "index.html"), "utf8")).toBe("built");
    expect(existsSync(join(root, "node_modules", ".cache", "page-build.lock"))).toBe(false);
  });

  it("takes over the lock of a process that ended while it held it", async () => {
    const ended = spawnSync(process.execPath, ["-e", "console.log(process.pid)"], { encoding: "utf8" });
    const lock = join(root, "node_modules", ".cache", "page-build.lock");
    mkdirSync(lock, { recursive: true });
    writeFileSync(join(lock, "pid"), ended.stdout.trim());
    const { status, output } = await check();
    expect(status, output).toBe(0);
    expect(builds()).toHaveLength(1);
    expect(existsSync(lock)).toBe(false);
  });

  it("builds nothing when the page is newer than every source", async () => {
    mkdirSync(join(root, "dist"));
    writeFileSync(join(root, "dist", "index.html"), "kept");
    const { status, output } = await check();
    expect(status, output).toBe(0);
    expect(existsSync(join(root, "builds.log"))).toBe(false);
    expect(readFileSync(join(root, "dist", "index.html"), "utf8")).toBe("kept");
  });
});
