// Settings in the real window: the connection snippets carry the path of the running executable (a
// copy in a folder with a blank in its name) and start its protocol server as written, and the older
// plan's panel brings in what a small legacy workspace gained since the first-start import. The
// snippets are drawn without the mono font's ligatures.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";
import { By, until } from "selenium-webdriver";
import { BIN, runToEnd, screenUntil, toastDescription, startDesktop, waitFor } from "./harness.mjs";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quillmark-settings-"));
const executable = path.join(work, "Quillmark Apps", "quillmark");
const configDir = path.join(work, "legacy config");
const workspace = path.join(work, "Old Workspace");
const dataFile = path.join(workspace, "metadata", "workspace-db.json");

const legacy = {
  tasks: [
    { id: "t-lease", title: "Renew the lease", createdAt: "2026-01-10T09:00:00Z" },
    { id: "t-numbers", title: "Send the quarterly numbers", bucket: "today" },
  ],
  events: [{ id: "e-dentist", title: "Dentist", startsAt: "2026-05-04T09:00:00Z" }],
};
const writeWorkspace = () => fs.writeFileSync(dataFile, JSON.stringify(legacy));

let desktop;
let database;
const sql = (statement) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 10000", database, statement], { encoding: "utf8" }).trim();

before(async () => {
  fs.mkdirSync(path.dirname(executable));
  fs.copyFileSync(BIN, executable);
  fs.chmodSync(executable, 0o755);
  fs.mkdirSync(configDir);
  fs.writeFileSync(path.join(configDir, "config.json"), JSON.stringify({ workspacePath: workspace }));
  fs.mkdirSync(path.dirname(dataFile), { recursive: true });
  writeWorkspace();
  desktop = await startDesktop({ binary: executable, env: { QUILLMARK_CONFIG_DIR: configDir } });
  database = path.join(desktop.dataDir, "quillmark.sqlite");
  await desktop.pageReady();
});
afterEach(() => desktop?.user.reset());
after(async () => {
  await desktop?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

const buttonNamed = (name) => By.xpath(`//button[normalize-space() = "${name}"]`);

/** Opens Settings afresh (by way of Today, through the logo), so that its panels read again. */
async function openSettings() {
  const { driver, user } = desktop;
  await user.click(".ws-side-top .brand");
  await driver.wait(until.elementLocated(By.css(".today-head")), 10000);
  await user.click(await driver.wait(until.elementLocated(By.xpath('//nav[@aria-label="Pages"]//button[normalize-space() = "Settings"]')), 10000));
  await driver.wait(until.elementLocated(By.css(".snippet pre")), 10000);
}

/** Runs a command line in sh with `claude` and `codex` standing for the programs that would start the server. */
function runLine(line, input) {
  const program = `claude() { shift 4; exec "$@"; }\ncodex() { shift 4; exec "$@"; }\n${line}\n`;
  return execFileSync("sh", ["-c", program], { input, env: desktop.env, encoding: "utf8", timeout: 20000 });
}

const INITIALIZE = `${JSON.stringify({
  jsonrpc: "2.0",
  id: 1,
  method: "initialize",
  params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "settings-test", version: "1" } },
})}\n`;

test("the snippets carry the running executable's path and start its protocol server as written", async () => {
  await openSettings();
  const snippets = await desktop.driver.executeScript(
    "return [...document.querySelectorAll('.snippet')].map((s) => [s.getAttribute('aria-label'), s.querySelector('pre').textContent])",
  );
  assert.deepEqual(snippets.slice(0, 2), [
    ["Claude Code", `claude mcp add quillmark -- "${executable}" --mcp`],
    ["Codex", `codex mcp add quillmark -- "${executable}" --mcp`],
  ]);
  const [label, json] = snippets[2];
  assert.equal(label, "Claude Desktop and other apps (JSON)");
  const server = JSON.parse(json).mcpServers.quillmark;
  assert.deepEqual(server, { command: executable, args: ["--mcp"] });

  // Each command line, run by a shell, and the JSON's command with its arguments, answer the protocol.
  const answers = [snippets[0][1], snippets[1][1]].map((line) => runLine(line, INITIALIZE));
  const direct = await runToEnd(server.command, server.args, { env: desktop.env, input: INITIALIZE });
  assert.deepEqual([direct.code, direct.signal], [0, null], direct.stderr);
  for (const answer of [...answers, direct.stdout]) {
    const reply = JSON.parse(answer.split("\n")[0]);
    assert.equal(reply.id, 1);
    assert.equal(reply.result.serverInfo.version, "0.2.0");
  }
});

test("the older plan's panel brings in what the workspace gained since the first-start import", async () => {
  const { driver } = desktop;
  // The first-start import brought the workspace over when the window first showed.
  await waitFor("the first-start import", () => sql("SELECT count(*) FROM tasks") === "3", 15000);
  legacy.tasks.push({ id: "t-plants", title: "Water the office plants" });
  legacy.dumps = [{ id: "d-parking", text: "Ask about parking", createdAt: "2026-03-01T08:00:00Z" }];
  writeWorkspace();

  await openSettings();
  const again = await driver.wait(until.elementLocated(buttonNamed("Bring in anything new")), 10000);
  const older = await driver.findElement(By.xpath('//section[.//h3[normalize-space() = "Older Quillmark"]]'));
  const [text, shownPath] = await Promise.all((await older.findElements(By.css("p"))).map((p) => p.getText()));
  assert.match(text, /^Tasks, events, notes and routines from the older Quillmark were brought over Today, /);
  assert.equal(shownPath, dataFile);

  await desktop.user.click(again);
  assert.equal(await toastDescription(driver, "Checked the older Quillmark"), "Brought in 1 task and 1 note.");
  assert.equal(
    sql("SELECT external_id || ' ' || title FROM tasks ORDER BY external_id"),
    [
      "quillmark:e-dentist Dentist",
      "quillmark:t-lease Renew the lease",
      "quillmark:t-numbers Send the quarterly numbers",
      "quillmark:t-plants Water the office plants",
    ].join("\n"),
  );
  assert.equal(sql("SELECT body FROM quick_notes"), "Ask about parking");
});

test("the snippets draw each character on its own: no ligature joins the hyphens of --mcp", async () => {
  const { driver } = desktop;
  await openSettings();
  const rect = await driver.manage().window().getRect();
  /** The first snippet as the screen shows it, with the ligatures set to `value` ("" as the page has them). */
  const drawn = async (value) => {
    const box = await driver.executeScript(
      `let style = document.getElementById("ligatures");
       if (!style) { style = document.head.appendChild(document.createElement("style")); style.id = "ligatures"; }
       style.textContent = arguments[0] ? ".snippet pre { font-variant-ligatures: " + arguments[0] + " !important; }" : "";
       const code = document.querySelector(".snippet pre");
       code.scrollIntoView({ block: "center" });
       const r = code.getBoundingClientRect();
       return [Math.ceil(r.left), Math.ceil(r.top), Math.floor(r.width), Math.floor(r.height)];`,
      value,
    );
    const file = path.join(desktop.dir, `snippet-${value || "page"}.png`);
    execFileSync(process.env.QUILLMARK_WINDOW_CAPTURE, [file, rect.x + box[0], rect.y + box[1], box[2], box[3]].map(String), {
      env: desktop.env,
    });
    return fs.readFileSync(file);
  };
  // Each reading is taken again until the screen shows what is checked (or it never does): the
  // window paints a change some frames after the page made it.
  let previous;
  const withNone = await screenUntil("the snippet to stand still", () => drawn("none"), (png) => {
    const same = previous?.equals(png);
    previous = png;
    return same;
  });
  // Where the mono font has no such ligature the test could not tell; it has one here.
  const withNormal = await screenUntil("the snippet with ligatures", () => drawn("normal"), (png) => !withNone.equals(png));
  assert.equal(withNone.equals(withNormal), false);
  const asThePageHasIt = await screenUntil("the snippet as the page has it", () => drawn(""), (png) => withNone.equals(png));
  assert.equal(withNone.equals(asThePageHasIt), true);
});
