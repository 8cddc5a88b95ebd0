// @vitest-environment node
// The connection snippets must start the protocol server of whatever path the executable has, so each
// command line is run through real shells and each JSON text through a JSON reader.
import { execFileSync } from "node:child_process";
import { afterEach, describe, expect, it, vi } from "vitest";
import { aboutLine, connectionSnippets, olderPlanWords, shellWord } from "./settingsModel";

/** The arguments a shell passes to `claude` or `codex` when it runs the line, one per entry. */
function argumentsOf(shell: "sh" | "interactive bash", line: string): string[] {
  const program = `claude() { printf '%s\\0' "$@"; }; codex() { claude "$@"; }\n${line}\n`;
  const output =
    shell === "sh"
      ? execFileSync("sh", ["-c", program], { encoding: "utf8" })
      : // Read from standard input, bash is interactive and expands "!" the way a terminal does.
        execFileSync("bash", ["--norc", "--noprofile", "-i"], { input: program, encoding: "utf8", stdio: "pipe" });
  return output.split("\0").slice(0, -1);
}

describe("connection snippets", () => {
  it.each([
    ["a plain path", "/usr/lib/quillmark/quillmark", "/usr/lib/quillmark/quillmark"],
    ["a blank", "/opt/My Apps/quillmark", `"/opt/My Apps/quillmark"`],
    ["a no-break space", "/opt/My\u00a0Apps/quillmark", `"/opt/My\u00a0Apps/quillmark"`],
    ["a single quote", "/home/o'brien/bin/quillmark", `"/home/o'brien/bin/quillmark"`],
    ["letters outside ASCII", "/home/zoë/Programme/quillmark", "/home/zoë/Programme/quillmark"],
    ["letters outside ASCII and a blank", "/home/zoë/Mes Apps/quillmark", `"/home/zoë/Mes Apps/quillmark"`],
    ["backslashes and blanks", "C:\\Program Files\\Quillmark\\quillmark.exe", `'C:\\Program Files\\Quillmark\\quillmark.exe'`],
    ["a trailing backslash", "/opt/odd\\", `'/opt/odd\\'`],
    ["double quotes", `/opt/say "hi"/quillmark`, `'/opt/say "hi"/quillmark'`],
    ["both quotes", `/opt/it's "x"/quillmark`, `'/opt/it'\\''s "x"/quillmark'`],
    ["a dollar sign", "/opt/$HOME/quillmark", "'/opt/$HOME/quillmark'"],
    ["a back quote", "/opt/`id`/quillmark", "'/opt/`id`/quillmark'"],
    ["an exclamation mark", "/opt/Hello!/quillmark", "'/opt/Hello!/quillmark'"],
    ["a glob and a semicolon", "/opt/a*;b/quillmark", `"/opt/a*;b/quillmark"`],
    ["a leading tilde", "~/bin/quillmark", `"~/bin/quillmark"`],
  ])("%s", (_name, path, word) => {
    expect(shellWord(path)).toBe(word);
    const [claude, codex, json] = connectionSnippets(path);
    expect(claude).toEqual({ label: "Claude Code", text: `claude mcp add quillmark -- ${word} --mcp` });
    expect(codex).toEqual({ label: "Codex", text: `codex mcp add quillmark -- ${word} --mcp` });
    for (const shell of ["sh", "interactive bash"] as const) {
      for (const line of [claude.text, codex.text]) {
        expect(argumentsOf(shell, line), `${shell}: ${line}`).toEqual(["mcp", "add", "quillmark", "--", path, "--mcp"]);
      }
    }
    expect(json.label).toBe("Claude Desktop and other apps (JSON)");
    expect(JSON.parse(json.text)).toEqual({ mcpServers: { quillmark: { command: path, args: ["--mcp"] } } });
  });

  it("lays the JSON out two spaces deep, a line per member, backslashes doubled, other letters as they are", () => {
    expect(connectionSnippets("C:\\Programme\\Zoë's \"Quillmark\"\\quillmark.exe")[2].text).toBe(
      [
        "{",
        '  "mcpServers": {',
        '    "quillmark": {',
        '      "command": "C:\\\\Programme\\\\Zoë\'s \\"Quillmark\\"\\\\quillmark.exe",',
        '      "args": [',
        '        "--mcp"',
        "      ]",
        "    }",
        "  }",
        "}",
      ].join("\n"),
    );
  });
});

describe("About line", () => {
  it.each([
    ["a version", "0.2.1", "Quillmark version 0.2.1 by Brindlex"],
    ["no version", "", "Quillmark by Brindlex"],
  ])("with %s", (_name, version, line) => {
    expect(aboutLine(version)).toBe(line);
  });
});

describe("older plan wording", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    [
      "never imported",
      null,
      "The older Quillmark is on this computer. Its tasks, events, notes and routines can be brought over. Its own files are only read, never changed.",
      "Bring over my plan",
    ],
    [
      "imported this morning",
      new Date(2025, 2, 26, 9, 5).getTime() / 1000,
      "Tasks, events, notes and routines from the older Quillmark were brought over Today, 9:05 AM. Its own files are only read, never changed.",
      "Bring in anything new",
    ],
  ])("%s", (_name, importedAt, text, button) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 26, 10));
    expect(olderPlanWords({ path: "/home/ann/ws/metadata/workspace-db.json", imported_at: importedAt })).toEqual({
      text,
      button,
    });
  });
});
