// What the real window costs over a day's use: on a seeded plan of about fifty tasks over every
// bucket and status, with one timer running and then, in the same window, with it paused, it
// prints the CPU time of the program's whole process tree (the web engine's helpers included) over
// a quiet stretch on Today, on the Board and with the task sheet open; the time from a click to the
// answer painted (its content present and two animation frames later) for every page switch,
// opening the sheet from Today and from the Board, closing it, quick add and marking done; and the
// frame interval while the Board scrolls. Exits 1 when a target is missed.
//
// Environment: QUILLMARK_BIN, QUILLMARK_FAKE_BUS (as the real-window suites), WINDOW_BENCH_SECONDS
// (20, the quiet stretch), WINDOW_BENCH_REPEATS (15); WINDOW_BENCH_PERF, a folder: each quiet
// stretch is also recorded there with `perf record -g` over the whole tree, one file per stretch;
// WINDOW_BENCH_ACCELERATION=always runs the window with the web engine's hardware acceleration on
// (a test-build switch), for comparing the two policies; WINDOW_BENCH_CSS, style rules added to the
// page before measuring, for trying a change of style without building; WINDOW_BENCH_ONLY=cpu leaves
// out the interactions, WINDOW_BENCH_ONLY=sheet measures only opening and closing the sheet (no CPU
// stretches), WINDOW_BENCH_ONLY=clicks every interaction and the Board scroll but no CPU stretch,
// for comparing two builds in alternating runs; WINDOW_BENCH_ENV, a JSON object of variables added to the window's
// environment; WINDOW_BENCH_COMPARE, further executables of builds with the test hooks, separated by
// ":": a window of each build in turn, WINDOW_BENCH_ROUNDS (3) times, and each build's figures
// pooled. DAMAGE_METER (set by bench.sh) measures what the screen repaints beside the CPU.
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { appProcesses, startDesktop, waitFor } from "../../tests/e2e/harness.mjs";

const SECONDS = Number(process.env.WINDOW_BENCH_SECONDS ?? 20);
const REPEATS = Number(process.env.WINDOW_BENCH_REPEATS ?? 15);
const TARGET = { runningCpu: 3, idleCpu: 1, p50: 50, p95: 100, scrollP50: 20 };
const CLK_TCK = 100;

const BUCKETS = ["today", "this_week", "next_week", "backlog"];
const STATUSES = ["todo", "in_progress", "waiting", "done"];
const PRIORITIES = ["low", "normal", "high", "urgent"];
const PROJECTS = ["", "Home", "Launch", "Garden"];
const DAY = 86400;

// ---- the process tree -----------------------------------------------------------------------

function statOf(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const rest = text.slice(text.lastIndexOf(")") + 2).split(" ");
    // Fields from the state on: ppid is the 4th of the line, utime and stime the 14th and 15th.
    return { ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
  } catch {
    return undefined;
  }
}

// The program and every process below it.
function treeOf(root) {
  const children = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = statOf(name);
    if (!stat) continue;
    if (!children.has(stat.ppid)) children.set(stat.ppid, []);
    children.get(stat.ppid).push(Number(name));
  }
  const found = [];
  const walk = (pid) => {
    found.push(pid);
    for (const child of children.get(pid) ?? []) walk(child);
  };
  walk(root);
  return found.filter((pid) => fs.existsSync(`/proc/${pid}`) && !fs.readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z "));
}

// Proportional memory of the tree in MB.
function treePss(pids) {
  let kb = 0;
  for (const pid of pids) {
    try {
      const line = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n").find((l) => l.startsWith("Pss:"));
      kb += Number(line.split(/\s+/)[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}

// The Xvfb servers this process started: the window's painting goes through them.
function displayServers() {
  return fs
    .readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name) && statOf(name)?.ppid === process.pid)
    .filter((name) => {
      try {
        return path.basename(fs.readlinkSync(`/proc/${name}/exe`)) === "Xvfb";
      } catch {
        return false;
      }
    })
    .map(Number);
}

function treeTicks(pids) {
  return pids.reduce((sum, pid) => sum + (statOf(pid)?.ticks ?? 0), 0);
}

// Records the stretch with perf when asked to; answers what stops the recording.
function perfRecord(pids, name) {
  const folder = process.env.WINDOW_BENCH_PERF;
  if (!folder) return async () => {};
  fs.mkdirSync(folder, { recursive: true });
  const perf = spawn("perf", ["record", "-g", "-o", path.join(folder, `${name}.data`), "-p", pids.join(",")], {
    stdio: "ignore",
  });
  const ended = new Promise((resolve) => perf.on("exit", resolve));
  return () => {
    if (perf.exitCode === null) perf.kill("SIGINT");
    return ended;
  };
}

// What the screen repaints over `seconds`: damage reports and megapixels a second, read from the X
// server. Unlike CPU time it does not move with the machine's load, so it shows a change in what
// the page paints even where the CPU figures are noisy.
function repaintsOver(display, seconds) {
  const meter = process.env.DAMAGE_METER;
  if (!meter) return Promise.resolve(undefined);
  return new Promise((resolve, reject) => {
    execFile(meter, [String(seconds)], { env: { ...process.env, DISPLAY: display } }, (error, stdout) => {
      if (error) return reject(error);
      const [reports, pixels] = stdout.trim().split(" ").map(Number);
      resolve({ reports: reports / seconds, megapixels: pixels / 1e6 / seconds });
    });
  });
}

// Percent of one core used by the tree over `seconds` of doing nothing, and what the screen
// repainted meanwhile.
async function cpuOver(root, display, seconds, name) {
  const pids = treeOf(root);
  const stopPerf = perfRecord(pids, name);
  const repaints = repaintsOver(display, seconds);
  const start = treeTicks(pids);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const ticks = treeTicks(pids) - start;
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  await stopPerf();
  return { cpu: (100 * ticks) / CLK_TCK / wall, repaints: await repaints };
}

// ---- in the page ----------------------------------------------------------------------------

// Installed once: `__bench.measure(act, ready)` runs act() (a click, a submit), then waits for
// ready() to hold, then for two animation frames, and answers the milliseconds from before act().
const HELPERS = `
window.__bench = {
  measure(act, ready, done) {
    const t0 = performance.now();
    act();
    const frames = (n) => requestAnimationFrame(() => (n === 0 ? done(performance.now() - t0) : frames(n - 1)));
    const poll = () => (ready() ? frames(1) : requestAnimationFrame(poll));
    poll();
  },
  byText(selector, text) {
    return [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
  },
  // Sets a controlled input's value the way typing does.
  type(input, text) {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  },
  contentReady() {
    const content = document.querySelector(".ws-content");
    return content && content.firstElementChild && !content.querySelector(".qlm-spinner");
  },
  sheetOpen(title) {
    const sheet = document.querySelector(".task-sheet");
    return sheet && !sheet.hasAttribute("data-starting-style") &&
      [...sheet.querySelectorAll("input")].some((i) => i.value === title);
  },
};`;

async function measure(driver, act, ready, args = []) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = arguments;
     window.__bench.measure(() => (${act})(...args), () => (${ready})(...args), done);`,
    ...args,
  );
}

const goScript = `(label) => window.__bench.byText(".ws-nav button > span:first-of-type", label).closest("button").click()`;
const onPage = `(label) => document.querySelector(".ws-title").textContent === label && window.__bench.contentReady()`;

async function go(driver, label) {
  return measure(driver, goScript, onPage, [label]);
}

// ---- the plan -------------------------------------------------------------------------------

async function seed(desktop) {
  const now = Math.floor(Date.now() / 1000);
  const made = [];
  for (let i = 0; i < 52; i++) {
    const bucket = BUCKETS[i % 4];
    const status = STATUSES[Math.floor(i / 4) % 4];
    const created = await desktop.invoke("plan_create_task", {
      title: `Task ${String(i + 1).padStart(2, "0")} ${bucket.replace("_", " ")}`,
      bucket,
      project: PROJECTS[i % 3 === 0 ? 0 : i % 4],
    });
    if (!created.ok) throw new Error(JSON.stringify(created));
    const patch = { priority: PRIORITIES[(i * 7) % 4] };
    if (status !== "todo" && status !== "in_progress") patch.status = status;
    if (i % 5 === 0) patch.due_at = now + ((i % 3) - 1) * DAY;
    if (i % 6 === 0) patch.estimate_minutes = 30 + i;
    if (i % 9 === 0) patch.remind_at = now + 3 * 3600;
    const updated = await desktop.invoke("plan_update_task", { id: created.value.id, patch });
    if (!updated.ok) throw new Error(JSON.stringify(updated));
    made.push(updated.value);
  }
  // One timer runs: on an open task on Today.
  const focus = made.find((t) => t.bucket === "today" && t.status === "todo");
  const toggled = await desktop.invoke("plan_toggle_timer", { id: focus.id });
  if (!toggled.ok) throw new Error(JSON.stringify(toggled));
  return { made, focus };
}

// ---- figures --------------------------------------------------------------------------------

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const fmt = (x) => (x === undefined ? "-" : x.toFixed(1));

let missed = false;
function check(ok) {
  if (!ok) missed = true;
  return ok ? "" : "  MISSED";
}

// ---- the run --------------------------------------------------------------------------------

async function sheetRound(driver, title, rowSelector) {
  const opened = await measure(
    driver,
    `(title, sel) => window.__bench.byText(sel + " .task-title", title).click()`,
    `(title) => window.__bench.sheetOpen(title)`,
    [title, rowSelector],
  );
  await sleep(400);
  // Closing answers when the sheet starts to slide out; it is gone once the slide is over.
  const closing = Date.now();
  const closed = await measure(
    driver,
    `() => document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))`,
    `() => { const sheet = document.querySelector(".task-sheet"); return !sheet || sheet.hasAttribute("data-ending-style"); }`,
  );
  await waitFor("the sheet gone", () => driver.executeScript(`return !document.querySelector(".task-sheet")`), 5000, 10);
  const gone = Date.now() - closing;
  await sleep(150);
  return { opened, closed, gone };
}

async function latencies(desktop, { made, focus }, onlySheet) {
  const driver = desktop.driver;
  const times = new Map();
  const add = (name, ms) => {
    if (!times.has(name)) times.set(name, []);
    times.get(name).push(ms);
  };
  const labels = ["Today", "Board", "Routines", "Reports", "Notes", "Settings"];
  for (let round = 0; round < (onlySheet ? 0 : REPEATS); round++) {
    for (let i = 1; i <= labels.length; i++) {
      const to = labels[i % labels.length];
      add(`switch ${labels[i - 1]} -> ${to}`, await go(driver, to));
      await sleep(100);
    }
  }
  // On Today now. Rows of today's open tasks, and cards on the Board, by their titles.
  const todayOpen = made
    .filter((t) => t.bucket === "today" && t.status !== "done" && t.id !== focus.id)
    .map((t) => t.title);
  for (let round = 0; round < REPEATS; round++) {
    const { opened, closed, gone } = await sheetRound(driver, todayOpen[round % todayOpen.length], ".today .task-row");
    add("open sheet from Today", opened);
    add("close sheet", closed);
    add("close sheet, until removed (info)", gone);
  }
  for (let round = 0; round < (onlySheet ? 0 : REPEATS); round++) {
    const title = `Quick ${round + 1}`;
    add(
      "quick add",
      await measure(
        driver,
        `(title) => { const input = document.querySelector(".quick-add input");
           window.__bench.type(input, title); input.form.requestSubmit(); }`,
        `(title) => !!window.__bench.byText(".today .task-row .task-title", title)`,
        [title],
      ),
    );
    await sleep(100);
  }
  for (let round = 0; round < (onlySheet ? 0 : REPEATS); round++) {
    const title = `Quick ${round + 1}`;
    add(
      "mark done",
      await measure(
        driver,
        `(title) => document.querySelector('.today .task-row[aria-label="' + title + '"] .task-check').click()`,
        `(title) => [...document.querySelectorAll(".qlm-toast")].some((t) =>
           t.querySelector(".qlm-toast-description")?.textContent.trim() === title)`,
        [title],
      ),
    );
    await sleep(100);
  }
  await go(driver, "Board");
  const boardTitles = made.filter((t) => t.status !== "done" && t.id !== focus.id).map((t) => t.title);
  for (let round = 0; round < REPEATS; round++) {
    const { opened, closed, gone } = await sheetRound(driver, boardTitles[(round * 3) % boardTitles.length], ".board-card");
    add("open sheet from Board", opened);
    add("close sheet", closed);
    add("close sheet, until removed (info)", gone);
  }
  const scroll = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const scroller = document.scrollingElement;
    scroller.scrollTop = 0;
    const gaps = [];
    let last = performance.now(), down = true, n = 0;
    const step = (t) => {
      gaps.push(t - last); last = t;
      const before = scroller.scrollTop;
      scroller.scrollTop += down ? 60 : -60;
      if (scroller.scrollTop === before) down = !down;
      if (++n < 60) requestAnimationFrame(step); else done({ gaps: gaps.slice(1), height: scroller.scrollHeight });
    };
    requestAnimationFrame((t) => { last = t; requestAnimationFrame(step); });`);
  await go(driver, "Today");
  return { times, scroll };
}

// One window of `binary` from start to end: the seeded plan, the CPU stretches and interactions
// asked for, and what they measured. `label` starts the names of its perf recordings.
async function session(binary, label = "") {
  const acceleration = process.env.WINDOW_BENCH_ACCELERATION;
  const desktop = await startDesktop({
    binary,
    env: {
      ...(acceleration ? { QUILLMARK_TEST_ACCELERATION: acceleration } : {}),
      ...JSON.parse(process.env.WINDOW_BENCH_ENV ?? "{}"),
    },
    sessionTimeoutMs: 120000,
    // Measured as users run it, with every compiler of the page's engine.
    optimisingJit: true,
  });
  try {
    const driver = desktop.driver;
    await desktop.pageReady();
    const plan = await seed(desktop);
    // The page lists again on the plan-updated event that the seeding raised.
    await waitFor(
      "the seeded plan in the window",
      () => driver.executeScript(`return document.querySelectorAll(".today .task-row").length >= 8 && !!document.querySelector(".focus-card")`),
      20000,
    );
    await driver.executeScript(HELPERS);
    await driver.manage().setTimeouts({ script: 120000 });
    if (process.env.WINDOW_BENCH_CSS) {
      await driver.executeScript(
        `const style = document.createElement("style"); style.textContent = arguments[0]; document.head.append(style);`,
        process.env.WINDOW_BENCH_CSS,
      );
    }
    const focused = await driver.executeScript("return document.hasFocus()");
    const root = appProcesses(binary, desktop.home)
      .filter(({ argv }) => argv.includes("--automation"))
      .map(({ pid }) => pid)[0];
    if (!root) throw new Error("the program's process was not found");
    // A machine busy with other work would otherwise throttle the window, and a throttled window
    // paints fewer frames and so shows less CPU than it asks for.
    for (const pid of [...treeOf(root), ...displayServers()]) {
      try {
        os.setPriority(pid, -10);
      } catch {
        // not allowed: measured at the usual priority
      }
    }

    const cpuRound = async (timer) => {
      await go(driver, "Today");
      await sleep(1000);
      const today = await cpuOver(root, desktop.env.DISPLAY, SECONDS, `${label}today-${timer}`);
      await go(driver, "Board");
      await sleep(1000);
      const board = await cpuOver(root, desktop.env.DISPLAY, SECONDS, `${label}board-${timer}`);
      await go(driver, "Today");
      await sheetRoundOpen(driver, plan.focus.title);
      await sleep(1000);
      const sheet = await cpuOver(root, desktop.env.DISPLAY, SECONDS, `${label}sheet-${timer}`);
      await driver.executeScript(
        `document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))`,
      );
      await waitFor("the sheet closed", () => driver.executeScript(`return !document.querySelector(".task-sheet")`));
      return { today, board, sheet };
    };

    const only = process.env.WINDOW_BENCH_ONLY;
    const noStretch = { cpu: undefined, repaints: undefined };
    const skipped = { today: noStretch, board: noStretch, sheet: noStretch };
    const noCpu = only === "sheet" || only === "clicks";
    const running = noCpu ? skipped : await cpuRound("running");
    // The CPU time the interactions took moves far less with the machine's load than their latency.
    const ticksBefore = treeTicks(treeOf(root));
    const measured = only === "cpu" ? { times: new Map(), scroll: { gaps: [0], height: 0 } } : await latencies(desktop, plan, only === "sheet");
    const interactionCpu = (treeTicks(treeOf(root)) - ticksBefore) / CLK_TCK;

    // The same window with the timer paused, through the page's own button.
    await driver.executeScript(`window.__bench.byText(".focus-card button", "Pause").click()`);
    await waitFor("the timer paused", () => driver.executeScript(`return !document.querySelector(".focus-card")`));
    const paused = noCpu ? skipped : await cpuRound("paused");
    const pss = treePss(treeOf(root));
    return { tasks: plan.made.length, focused, running, paused, ...measured, interactionCpu, pss };
  } finally {
    await desktop.stop();
  }
}

// The figures of one build, pooled over its windows: every click's time and scroll frame counts
// once, a CPU stretch and the memory are the mean of the windows'.
function report(sessions) {
  const mean = (values) => (values.some((v) => v === undefined) ? undefined : values.reduce((a, b) => a + b, 0) / values.length);
  const pooled = (pick) => mean(sessions.map(pick));
  const stretch = (timer, key) => ({
    cpu: pooled((s) => s[timer][key].cpu),
    repaints: sessions[0][timer][key].repaints && {
      reports: pooled((s) => s[timer][key].repaints.reports),
      megapixels: pooled((s) => s[timer][key].repaints.megapixels),
    },
  });
  const times = new Map();
  for (const s of sessions) {
    for (const [name, values] of s.times) times.set(name, [...(times.get(name) ?? []), ...values]);
  }
  const gaps = sessions.flatMap((s) => s.scroll.gaps);
  const acceleration = process.env.WINDOW_BENCH_ACCELERATION;
  const only = process.env.WINDOW_BENCH_ONLY;
  const focused = sessions.every((s) => s.focused);
  const windows = sessions.length === 1 ? "" : `, pooled over ${sessions.length} windows`;

  console.log(`window bench: ${sessions[0].tasks} seeded tasks, one timer running; CPU over ${SECONDS} s each, ` +
    `${REPEATS} runs of each interaction${windows}; hardware acceleration ${acceleration ?? "as the program sets it"}; window focused: ${focused}`);
  const stretches = [["  Today", "today"], ["  Board", "board"], ["  task sheet open", "sheet"]];
  const running = Object.fromEntries(stretches.map(([, key]) => [key, stretch("running", key)]));
  const paused = Object.fromEntries(stretches.map(([, key]) => [key, stretch("paused", key)]));
  if (running.today.cpu !== undefined) {
    console.log("CPU of the process tree, % of one core   timer running   timer paused");
    for (const [name, key] of stretches) {
      console.log(
        `${name.padEnd(40)}${fmt(running[key].cpu).padStart(14)}${fmt(paused[key].cpu).padStart(15)}` +
          check(running[key].cpu <= TARGET.runningCpu && paused[key].cpu <= TARGET.idleCpu),
      );
    }
  }
  if (running.today.repaints) {
    console.log("screen repaints a second (reports / megapixels)   timer running   timer paused");
    const shown = ({ reports, megapixels }) => `${reports.toFixed(1)} / ${megapixels.toFixed(2)}`;
    for (const [name, key] of stretches) {
      console.log(`${name.padEnd(40)}${shown(running[key].repaints).padStart(24)}${shown(paused[key].repaints).padStart(15)}`);
    }
  }
  console.log("click to painted, ms                          p50      p95      max");
  for (const [name, values] of times) {
    const p50 = quantile(values, 0.5);
    const p95 = quantile(values, 0.95);
    console.log(
      `  ${name.padEnd(40)}${fmt(p50).padStart(7)}${fmt(p95).padStart(9)}${fmt(Math.max(...values)).padStart(9)}` +
        (name.endsWith("(info)") ? "" : check(p50 <= TARGET.p50 && p95 <= TARGET.p95)),
    );
  }
  if (only !== "cpu") console.log(`CPU time of the process tree over the interactions: ${pooled((s) => s.interactionCpu).toFixed(2)} s`);
  console.log(
    `Board scroll frame interval, ms (page ${sessions[0].scroll.height} px): p50 ${fmt(quantile(gaps, 0.5))}, ` +
      `p95 ${fmt(quantile(gaps, 0.95))}` + check(quantile(gaps, 0.5) <= TARGET.scrollP50),
  );
  console.log(`PSS of the process tree at the end: ${pooled((s) => s.pss).toFixed(0)} MB`);
  console.log(
    `targets: CPU <= ${TARGET.runningCpu} % running, <= ${TARGET.idleCpu} % paused; p50 <= ${TARGET.p50} ms, ` +
      `p95 <= ${TARGET.p95} ms; scroll p50 <= ${TARGET.scrollP50} ms`,
  );
}

async function main() {
  // Builds compared on one machine at one time: a window of each in turn, round after round, each
  // round starting one build later, so that the load of the moment and a window's place in the
  // round fall on every build alike.
  const builds = [process.env.QUILLMARK_BIN, ...(process.env.WINDOW_BENCH_COMPARE ?? "").split(":").filter(Boolean)];
  const rounds = builds.length === 1 ? 1 : Number(process.env.WINDOW_BENCH_ROUNDS ?? 3);
  const sessions = builds.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < builds.length; i++) {
      const which = (round + i) % builds.length;
      sessions[which].push(await session(builds[which], builds.length === 1 ? "" : `build${which}-round${round}-`));
    }
  }
  builds.forEach((binary, i) => {
    if (builds.length > 1) console.log(`${i === 0 ? "" : "\n"}== ${binary}`);
    report(sessions[i]);
  });
  process.exit(missed ? 1 : 0);
}

async function sheetRoundOpen(driver, title) {
  await driver.executeScript(`window.__bench.byText(".today .task-row .task-title, .focus-title", arguments[0]).click()`, title);
  await waitFor("the sheet", () => driver.executeScript(`return window.__bench.sheetOpen(arguments[0])`, title));
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
