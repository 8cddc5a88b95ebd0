// Starts the built executable in a real window: its own Xvfb display, a private D-Bus session with
// a stand-in notification server and file manager, temporary HOME and XDG folders, and a
// WebKitWebDriver session that drives the window.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { userOf } from "./act.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const BIN = process.env.QUILLMARK_BIN;
const FAKE_BUS = process.env.QUILLMARK_FAKE_BUS;

/**
 * The first line `child` writes to `stream` (where it listens). A child that ends first, or cannot
 * start, says so at once with what it wrote to its standard error.
 */
function firstLine(child, stream, what) {
  let errors = "";
  child.stderr?.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      const nl = text.indexOf("\n");
      if (nl >= 0) resolve(text.slice(0, nl).trim());
    });
    child.on("error", (error) => reject(new Error(`${what} did not start: ${error.message}`)));
    stream.on("end", () =>
      child.once("close", (code, signal) =>
        reject(new Error(`${what} ended before it said where it listens (${signal ?? `status ${code}`}): ${errors.trim()}`)),
      ),
    );
  });
}

/**
 * `server` listening on a free port of loopback; resolves with the port. A server that cannot listen
 * says so at once: the promise rejects with its error, where the case would otherwise wait for it
 * until its time limit.
 */
export function listenOnLoopback(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      server.off("error", reject);
      resolve(server.address().port);
    });
  });
}

async function freePort() {
  const server = net.createServer();
  const port = await listenOnLoopback(server);
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/**
 * How long a window may take to start (its WebDriver session, then its page shown). It only stops a
 * start that hangs: beside the other suites and busy loops on half the cores a start takes tens of
 * seconds, every one of them spent working.
 */
export const START_MS = 120000;

export async function waitFor(what, check, timeoutMs = 10000, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

/**
 * The description of the toast titled `title`, once one is there. Texts are read from the page
 * rather than as painted, since a toast fades in from transparent and WebDriver gives no text for
 * what is not yet visible.
 */
export async function toastDescription(driver, title, timeoutMs = 15000) {
  const find = () =>
    driver.executeScript(
      `const text = (toast, part) => toast.querySelector(part)?.textContent.trim() ?? "";
       const toast = [...document.querySelectorAll(".qlm-toast")].find((t) => text(t, ".qlm-toast-title") === arguments[0]);
       return toast ? text(toast, ".qlm-toast-description") : null;`,
      title,
    );
  return waitFor(`the toast "${title}"`, async () => (await find()) ?? false, timeoutMs);
}

function readJsonLines(file) {
  if (!fs.existsSync(file)) return [];
  return fs
    .readFileSync(file, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((l) => JSON.parse(l));
}

// Installed in the page: a test-side client of the bridge that uses ids far above the page's own
// and passes every other message on to the page's receiver.
const BRIDGE_CLIENT = `
if (!window.__qmTest) {
  const pageReceive = window.__quillmarkReceive;
  const pending = new Map();
  const callbacks = new Map();
  let next = 1000000000;
  window.__qmTest = {
    events: [],
    invoke(cmd, args) {
      const id = next++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        window.__QUILLMARK_HOST__.post(JSON.stringify({ kind: "invoke", id, cmd, args: args ?? {} }));
      });
    },
    callback(fn) { const id = next++; callbacks.set(id, fn); return id; },
  };
  window.__quillmarkReceive = (text) => {
    const m = JSON.parse(text);
    if (m.kind === "result" && pending.has(m.id)) {
      const p = pending.get(m.id); pending.delete(m.id);
      return m.ok ? p.resolve(m.value) : p.reject(m.error);
    }
    if (m.kind === "callback" && callbacks.has(m.callback)) return callbacks.get(m.callback)(m.payload);
    if (pageReceive) pageReceive(text);
  };
}`;

const SCREEN = { width: 1600, height: 1200 };

// Starts Xvfb on a free display number; the child goes to `track` so that its owner stops it.
// -noreset: by default the server starts over each time its last client leaves, and a program that
// opens the display meanwhile is refused ("cannot open the display"). A session's display stays as
// it is between one program and the next, and so does this one.
export async function startDisplay(track) {
  const xvfb = track(
    spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${SCREEN.width}x${SCREEN.height}x24`, "-nolisten", "tcp", "-noreset"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    }),
  );
  return ":" + (await firstLine(xvfb, xvfb.stdio[3], "Xvfb"));
}

// The processes running `executable` whose HOME is `home`, with their arguments; a process that
// has ended (a zombie included) is not among them.
export function appProcesses(executable, home) {
  const target = fs.realpathSync(executable);
  const found = [];
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== target) continue;
      const environ = fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
      if (!environ.includes(`HOME=${home}`)) continue;
      const argv = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").slice(0, -1);
      found.push({ pid: Number(pid), argv });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

/**
 * The programs `executable` runs for `home`: its processes that run, short of those one of them has
 * just forked to start a helper (until that one's exec, it is the same executable with the same
 * environment, but not another program).
 */
export function programProcesses(executable, home) {
  const running = appProcesses(executable, home).filter((p) => isRunning(p.pid));
  return running.filter((p) => !running.some((q) => q.pid === processStatus(p.pid)?.ppid));
}

/** What the system says of a process: its state, parent and session; null once it has gone. */
export function processStatus(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const [state, ppid, , sid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return { state, ppid: Number(ppid), sid: Number(sid) };
  } catch {
    return null;
  }
}

// Whether a process runs (has neither ended nor been left as a zombie). A process that has ended
// is a zombie at once, while its exit status comes only once its last thread has gone: on a busy
// machine that can be seconds later, when the last one is the GL driver's shader cache writer,
// which runs at the lowest priority and tears the process down at that priority.
export function isRunning(pid) {
  const status = processStatus(pid);
  return status !== null && status.state !== "Z";
}

/** The process a restart of `old` started, while it runs: its child, in a session of its own. */
export function restartedFrom(old) {
  return fs
    .readdirSync("/proc")
    .filter((p) => /^\d+$/.test(p))
    .map(Number)
    .find((p) => {
      const status = processStatus(p);
      return status?.ppid === old && status.sid === p && status.state !== "Z";
    });
}

/** The processes of session `sid` that run, whatever their program. */
export function sessionProcesses(sid) {
  return fs
    .readdirSync("/proc")
    .filter((p) => /^\d+$/.test(p) && processStatus(p)?.sid === sid && isRunning(p))
    .map(Number);
}

/**
 * What became of the processes of `executable` in a desktop, for a failed wait to say: each one
 * left with its state, parent and arguments, and what the programs have written.
 */
export function programReport(desktop, executable) {
  const left = appProcesses(executable, desktop.home).map(({ pid, argv }) => {
    const status = processStatus(pid);
    if (!status) return `${pid}: ended meanwhile`;
    return `${pid}: state ${status.state}, parent ${status.ppid}, session ${status.sid}: ${argv.join(" ")}`;
  });
  return [
    `processes of ${executable} left: ${left.length ? `\n  ${left.join("\n  ")}` : "none"}`,
    `what the programs wrote:\n${desktop.programOutput() || "(nothing)"}`,
  ].join("\n");
}

/** Runs `wait`; when it fails, its error says also what `report()` gives. */
export async function reporting(wait, report) {
  try {
    return await wait;
  } catch (error) {
    error.message += `\n${report()}`;
    throw error;
  }
}

// How long another program waits for a lock on the plan, as a user's would: as long as the program
// itself waits.
const OTHER_PROGRAM_WAIT_MS = 10000;

/**
 * A sqlite3 shell on `database` kept open between steps, as another program holding a transaction:
 * it waits for a lock as that program would, and stops at its first error (-bail). run(statements)
 * resolves once they have run; end(last) runs the last statement and resolves once the shell has
 * ended. A step that fails, or a shell that ends or cannot start meanwhile, rejects at once with
 * `what` and the shell's own error text.
 */
function sqliteShell(track, database) {
  const shell = track(
    spawn("sqlite3", ["-bail", "-cmd", `.timeout ${OTHER_PROGRAM_WAIT_MS}`, database], { stdio: ["pipe", "pipe", "pipe"] }),
  );
  let out = "";
  let errors = "";
  let failure = null;
  const heard = new Set();
  const listeners = new Set();
  const tell = () => listeners.forEach((listener) => listener());
  shell.stdout.on("data", (chunk) => {
    out += chunk;
    for (const line of out.split("\n")) heard.add(line);
    tell();
  });
  shell.stderr.on("data", (chunk) => (errors += chunk));
  // Writing to a shell that has ended fails; its end is told below, with what it wrote.
  shell.stdin.on("error", () => {});
  shell.on("error", (error) => ((failure = error.message), tell()));
  shell.on("close", (code, signal) => {
    failure ??= errors.trim() || `sqlite3 ended (${signal ?? `status ${code}`})`;
    tell();
  });
  // Settles once `done()` holds, or with the shell's words once it has failed or ended.
  const until = (done, what) =>
    new Promise((resolve, reject) => {
      const check = () => {
        if (done()) resolve();
        else if (failure !== null) reject(new Error(`${what}: ${failure}`));
        else return;
        listeners.delete(check);
      };
      listeners.add(check);
      check();
    });
  let step = 0;
  return {
    run(statements, what) {
      // The mark printed once the statements have run: the shell prints nothing past a failed one.
      const mark = `quillmark-e2e: step ${++step} done`;
      shell.stdin.write(`${statements}\n.print ${mark}\n`);
      return until(() => heard.has(mark), what);
    },
    end(last, what) {
      if (shell.exitCode === null && shell.signalCode === null && !shell.stdin.writableEnded) shell.stdin.end(`${last};\n`);
      return until(() => shell.exitCode === 0, what);
    },
  };
}

// A private desktop for one program: its own display, a session bus with the stand-in services,
// and temporary HOME and XDG folders. stop() ends everything started in it, and whatever processes
// of `binary` still run with that HOME.
async function startEnvironment(binary, extraEnv, { optimisingJit = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-e2e-"));
  const dirs = {};
  for (const name of ["home", "data", "config", "cache", "runtime"]) {
    dirs[name] = path.join(dir, name);
    fs.mkdirSync(dirs[name], { mode: 0o700 });
  }
  const busLog = path.join(dir, "bus.jsonl");
  const launchLog = path.join(dir, "launches.txt");
  const children = [];
  const track = (child) => (children.push(child), child);

  const stop = async () => {
    for (const child of children.reverse()) if (child.exitCode === null) child.kill("SIGTERM");
    for (const { pid } of appProcesses(binary, dirs.home)) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // ended meanwhile
      }
    }
    await sleep(200);
    fs.rmSync(dir, { recursive: true, force: true });
  };

  try {
    const display = await startDisplay(track);

    const dbus = track(
      spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
        stdio: ["ignore", "pipe", "pipe"],
      }),
    );
    const busAddress = await firstLine(dbus, dbus.stdout, "the session bus");

    const env = {
      PATH: `${path.join(here, "bin")}:${process.env.PATH}`,
      DISPLAY: display,
      HOME: dirs.home,
      XDG_DATA_HOME: dirs.data,
      XDG_CONFIG_HOME: dirs.config,
      XDG_CACHE_HOME: dirs.cache,
      XDG_RUNTIME_DIR: dirs.runtime,
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      NO_AT_BRIDGE: "1",
      TZ: "UTC",
      LANG: "C.UTF-8",
      // The page's engine without its optimising compilers: a suite's window lives for seconds to
      // minutes, too short for them to pay back what they cost, a tenth to a sixth of the suites'
      // CPU. The page's code behaves the same either way; what measures the engine keeps them.
      ...(optimisingJit ? {} : { JSC_useDFGJIT: "0" }),
      QUILLMARK_TEST_LAUNCH_LOG: launchLog,
      ...extraEnv,
    };

    const bus = track(spawn(FAKE_BUS, [busLog], { env, stdio: ["ignore", "ignore", "pipe"] }));
    let busErrors = "";
    bus.stderr.on("data", (chunk) => (busErrors += chunk));
    // Services that end before they are ready say so at once, with what they wrote.
    await waitFor("the stand-in desktop services", () => {
      if (readJsonLines(busLog).some((l) => l.method === "ready")) return true;
      if (bus.exitCode !== null || bus.signalCode !== null)
        throw new Error(`the stand-in desktop services ended before they were ready: ${busErrors.trim() || `status ${bus.exitCode ?? bus.signalCode}`}`);
      return false;
    });
    const dataDir = path.join(dirs.data, "com.brindlex.quillmark");
    const database = path.join(dataDir, "quillmark.sqlite");
    const output = [];
    return {
      dir,
      home: dirs.home,
      output,
      /** What the programs started in this desktop have written to their standard output and error. */
      programOutput: () => Buffer.concat(output).toString("utf8"),
      dataDir,
      /**
       * Another process takes the plan's write lock and runs `statement` in its transaction; the
       * lock is the program's to wait for until release() commits it (or rollback() drops it).
       * Resolves once the lock is held and the statement written; a step of the holder that fails
       * (the lock not had within its wait, the statement refused, the shell not started) rejects
       * at once with the shell's own words, and so do release() and rollback().
       */
      async holdWriteLock(statement = "") {
        const holder = sqliteShell(track, database);
        await holder.run(`BEGIN IMMEDIATE;\n${statement}`, "another process could not hold the write lock");
        return {
          release: () => holder.end("COMMIT", "another process could not commit what it wrote under the lock"),
          rollback: () => holder.end("ROLLBACK", "another process could not let go of the write lock"),
        };
      },
      // One statement on the program's database file through the sqlite3 shell: another connection.
      sql: (statement) =>
        execFileSync("sqlite3", ["-cmd", `.timeout ${OTHER_PROGRAM_WAIT_MS}`, database, statement], {
          encoding: "utf8",
        }).trim(),
      env,
      track,
      stop,
      notifications: () => readJsonLines(busLog).filter((l) => l.method === "Notify"),
      shownItems: () => readJsonLines(busLog).filter((l) => l.method === "ShowItems"),
      launches: () =>
        fs.existsSync(launchLog) ? fs.readFileSync(launchLog, "utf8").split("\n").filter(Boolean) : [],
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Whether process `pid` itself listens on TCP `port` (its socket, read from /proc). */
function listensOn(pid, port) {
  const sockets = new Set();
  try {
    for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
      const inode = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
      if (inode) sockets.add(inode);
    }
  } catch {
    return false; // it ended, or closed a descriptor meanwhile: asked again
  }
  const LISTEN = "0A";
  return ["/proc/net/tcp", "/proc/net/tcp6"].some((table) =>
    fs
      .readFileSync(table, "utf8")
      .split("\n")
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .some((f) => f.length > 9 && f[3] === LISTEN && parseInt(f[1].split(":")[1], 16) === port && sockets.has(f[9])),
  );
}

/**
 * Starts a WebKitWebDriver of the desktop's own and gives its address. A port found free can be
 * taken by another suite's driver before this one binds it, and that one would then answer here
 * and start its window in the other suite's desktop: the driver counts as up once it listens on
 * the port itself, and one that could not bind it starts again on another.
 */
async function startDriver(desktop) {
  for (let attempt = 1; ; attempt += 1) {
    const port = await freePort();
    // The program the driver starts writes where the driver does, and so does a process the
    // program restarts: kept, so that a suite can tell what became of them, and passed on as before.
    const driver = desktop.track(
      spawn("WebKitWebDriver", [`--port=${port}`], { env: desktop.env, stdio: ["ignore", "pipe", "pipe"] }),
    );
    for (const stream of [driver.stdout, driver.stderr])
      stream.on("data", (chunk) => {
        desktop.output.push(chunk);
        process.stderr.write(chunk);
      });
    const state = await waitFor("WebKitWebDriver to listen", () =>
      driver.exitCode !== null || driver.signalCode !== null ? "ended" : listensOn(driver.pid, port) && "listening",
    );
    if (state === "listening") return `http://127.0.0.1:${port}`;
    if (attempt === 3) throw new Error(`WebKitWebDriver ended before it listened, ${attempt} times`);
  }
}

/**
 * The window driven through WebKitWebDriver. binary: the executable to start (the built one unless
 * a suite runs a copy of its own); it fails when no session on the window comes up in time. With
 * `exitStatus`, the program starts through a script that keeps its exit status (the program is the
 * driver's child, which would otherwise take it), and `ended(timeoutMs)` gives it once it has ended
 * (`end(timeoutMs)` also when: `at`).
 * `optimisingJit`: the page's engine as users run it, for a benchmark (see startEnvironment).
 */
export async function startDesktop({
  dialogAnswers,
  binary = BIN,
  env = {},
  sessionTimeoutMs = START_MS,
  exitStatus = false,
  optimisingJit = false,
} = {}) {
  // What the driver starts: the program, or the script that keeps its status.
  let started = binary;
  let statusDir;
  if (exitStatus) {
    statusDir = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-status-"));
    started = path.join(statusDir, path.basename(binary));
    fs.writeFileSync(started, `#!/bin/sh\n'${binary}' "$@"\necho $? > '${statusDir}/status'\n`, { mode: 0o755 });
  }
  const desktop = await startEnvironment(
    binary,
    { ...env, ...(dialogAnswers ? { QUILLMARK_TEST_DIALOG_ANSWERS: JSON.stringify(dialogAnswers) } : {}) },
    { optimisingJit },
  );
  if (statusDir) desktop.track({ exitCode: null, kill: () => fs.rmSync(statusDir, { recursive: true, force: true }) });
  try {
    const url = await startDriver(desktop);

    const caps = new Capabilities({
      "webkitgtk:browserOptions": { binary: started, args: ["--automation"] },
    });
    const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
    let session = false;
    // A driver that cannot start the session (the program ended, or could not start) says so at
    // once, in its own words.
    let refused = null;
    driver.getSession().then(
      () => (session = true),
      (error) => (refused = error),
    );
    await waitFor(
      "a WebDriver session on the window",
      () => {
        if (refused) throw new Error(`WebDriver could not start a session on the window: ${refused.message}`);
        return session;
      },
      sessionTimeoutMs,
    );
    desktop.track({ exitCode: null, kill: () => driver.quit().catch(() => {}) });

    Object.assign(desktop, {
      driver,
      // The page loaded and the app shown: the spinner stands until the first listing answers,
      // which on a busy machine can be seconds after the document completes.
      async pageReady() {
        await waitFor(
          "the page",
          () =>
            driver.executeScript(
              "return document.readyState === 'complete' && document.querySelector('.ws-side') !== null && location.href",
            ),
          START_MS,
        );
        await driver.executeScript(BRIDGE_CLIENT);
      },
      // One bridge call from the page: {ok, value} or {ok: false, error}.
      async invoke(cmd, args = {}) {
        await desktop.pageReady();
        return driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           window.__qmTest.invoke(arguments[0], arguments[1]).then(
             (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
          cmd,
          args,
        );
      },
      // Listens for an event through the bridge; its deliveries collect in window.__qmTest.events.
      async listen(event) {
        await desktop.pageReady();
        return driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           const handler = window.__qmTest.callback((p) => window.__qmTest.events.push(p));
           window.__qmTest.invoke("event.listen", { event: arguments[0], target: { kind: "Any" }, handler })
             .then((id) => done({ ok: true, value: id }), (error) => done({ ok: false, error }));`,
          event,
        );
      },
      events: () => driver.executeScript("return window.__qmTest ? window.__qmTest.events : []"),
    });
    // How the suites act on the window (act.mjs); its reset() is every file's afterEach.
    desktop.user = userOf(desktop);
    if (statusDir) {
      const [app] = await waitFor("the program", () => {
        const found = appProcesses(binary, desktop.home);
        return found.length > 0 && found;
      });
      desktop.pid = app.pid;
      // The program's end is its own: the status follows once the process is torn down (see
      // isRunning), which only a hang keeps from coming.
      desktop.end = async (timeoutMs) => {
        await waitFor("the program to end", () => !isRunning(app.pid), timeoutMs);
        const at = Date.now();
        const status = await waitFor("its exit status", () => fs.existsSync(`${statusDir}/status`) && fs.readFileSync(`${statusDir}/status`, "utf8"), START_MS);
        return { status: Number(status), at };
      };
      desktop.ended = async (timeoutMs) => (await desktop.end(timeoutMs)).status;
    }
    return desktop;
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}

// The program started by itself, with no driver: for a build that has no automation. What it
// writes to standard error collects in stderr().
export async function startProgram({ binary, env = {}, args = [] }) {
  const desktop = await startEnvironment(binary, env);
  let stderr = "";
  const program = desktop.track(spawn(binary, args, { env: desktop.env, stdio: ["ignore", "ignore", "pipe"] }));
  program.stderr.on("data", (chunk) => (stderr += chunk));
  return Object.assign(desktop, { program, stderr: () => stderr });
}

/**
 * Runs `command` with `input` on its standard input to its end: its status, and what it wrote. A
 * program that cannot start rejects at once with why.
 */
export function runToEnd(command, args, { env, input = "" } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (chunk) => (stdout += chunk));
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.stdin.on("error", () => {}); // one that ended without reading says so by its status
    child.on("error", reject);
    child.on("close", (code, signal) => resolve({ code, signal, stdout, stderr }));
    child.stdin.end(input);
  });
}

// How many distinct colours the whole display shows: one while it is empty, many once a window
// has painted a page.
export function screenColours(desktop) {
  const out = execFileSync(
    process.env.QUILLMARK_WINDOW_CAPTURE,
    [path.join(desktop.dir, "screen.png"), "0", "0", String(SCREEN.width), String(SCREEN.height)],
    { env: desktop.env, encoding: "utf8" },
  );
  return Number(out.split("\n")[0].split(" ")[1]);
}

/**
 * The window as the screen shows it: a PNG named `file` in the desktop's folder (or the path given),
 * and the colours (hex) at the given points of the window.
 */
export async function windowColours(desktop, file, points = []) {
  const rect = await desktop.driver.manage().window().getRect();
  const out = execFileSync(
    process.env.QUILLMARK_WINDOW_CAPTURE,
    [path.resolve(desktop.dir, file), rect.x, rect.y, rect.width, rect.height, ...points.flat()].map(String),
    { env: desktop.env, encoding: "utf8" },
  );
  return out.trim().split("\n").slice(1);
}

/**
 * Reads the screen until `ok` holds for what `read` made of it, and gives the last reading: the
 * window shows a change some frames after the page has made it, later on a busy machine. The
 * caller asserts on the reading, so that a screen that never came right fails with what it showed.
 */
export async function screenUntil(what, read, ok, timeoutMs = 10000) {
  let last;
  await waitFor(what, async () => ok((last = await read())), timeoutMs).catch(() => {});
  return last;
}

// Input from the X server, as from a user's mouse and keyboard: ["click", x, y] at a point of the
// screen (the window stands at its top left), ["move", x, y] the pointer there, ["key", keysym, ...] such as "Escape", each key
// alone or a chord joined by "+" ("Shift_L+space"), or ["type", text] for printable ASCII text,
// capitals and other shifted characters included. WebDriver's own keys go to the web view past any
// popup the engine has opened; these reach the popup first.
export function realInput(desktop, ...args) {
  execFileSync(process.env.QUILLMARK_X_INPUT, args.map(String), { env: desktop.env });
}

/** The processes whose windows of the program the display shows now, one entry a window. */
export function programWindows(desktop) {
  return execFileSync(process.env.QUILLMARK_X_INPUT, ["windows"], { env: desktop.env, encoding: "utf8" })
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split(" "))
    .filter(([, ...name]) => name.join(" ") === "Quillmark")
    .map(([pid]) => Number(pid));
}

/**
 * The process that shows the program's one window, once it shows: the program itself, never a fork
 * of it that is about to start a helper.
 */
export function windowProcess(desktop) {
  return waitFor("the window", () => {
    const shown = programWindows(desktop);
    return shown.length === 1 && shown[0];
  });
}

// A certificate authority made for one suite, and a certificate for 127.0.0.1 that it signed, as
// files in `dir`: ca.pem, srv.key and srv.pem.
export function makeTestAuthority(dir) {
  const sh = (args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  sh(["req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "1", "-subj", "/CN=test authority"]);
  sh(["req", ...ec, "-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"]);
  fs.writeFileSync(path.join(dir, "ext.cnf"), "subjectAltName=IP:127.0.0.1\n");
  sh(["x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "srv.pem", "-days", "1", "-extfile", "ext.cnf"]);
  return {
    ca: path.join(dir, "ca.pem"),
    key: fs.readFileSync(path.join(dir, "srv.key")),
    cert: fs.readFileSync(path.join(dir, "srv.pem")),
  };
}
