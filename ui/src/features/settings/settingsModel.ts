// What Settings writes from what it read: the connection snippets, the older plan's wording and
// the About line.
import { appInfo } from "../../state";
import { formatWhen } from "../../dates";
import type { ImportStatus } from "../../types";

// Characters a POSIX shell takes literally in an unquoted word, letters of any script included.
const BARE_WORD = /^[\p{L}\p{M}\p{N}_\-.,/:@%+]+$/u;
// Characters that keep a meaning of their own inside double quotes (history expansion for "!").
const ACTIVE_IN_DOUBLE_QUOTES = /["$`\\!]/;

/**
 * The path as one shell word: bare when nothing in it needs quoting, in double quotes when that is
 * enough (blanks and the like), else in single quotes, where only the single quote itself needs
 * closing, escaping and reopening.
 */
export function shellWord(path: string): string {
  if (BARE_WORD.test(path)) return path;
  if (!ACTIVE_IN_DOUBLE_QUOTES.test(path)) return `"${path}"`;
  return `'${path.replaceAll("'", `'\\''`)}'`;
}

export interface Snippet {
  label: string;
  text: string;
}

/** How outside assistant programs start the protocol server of the executable at path. */
export function connectionSnippets(path: string): Snippet[] {
  const word = shellWord(path);
  const config = { mcpServers: { quillmark: { command: path, args: ["--mcp"] } } };
  return [
    { label: "Claude Code", text: `claude mcp add quillmark -- ${word} --mcp` },
    { label: "Codex", text: `codex mcp add quillmark -- ${word} --mcp` },
    { label: "Claude Desktop and other apps (JSON)", text: JSON.stringify(config, null, 2) },
  ];
}

/** "Quillmark version 0.2.1 by Brindlex", or "Quillmark by Brindlex" while the version is unknown. */
export function aboutLine(version: string): string {
  return [appInfo.name, version === "" ? "" : `version ${version}`, "by", appInfo.company].filter(Boolean).join(" ");
}

/** The older plan panel's text and button, before and after a first import. */
export function olderPlanWords(status: ImportStatus): { text: string; button: string } {
  const readOnly = "Its own files are only read, never changed.";
  if (status.imported_at != null) {
    return {
      text: `Tasks, events, notes and routines from the older Quillmark were brought over ${formatWhen(status.imported_at)}. ${readOnly}`,
      button: "Bring in anything new",
    };
  }
  return {
    text: `The older Quillmark is on this computer. Its tasks, events, notes and routines can be brought over. ${readOnly}`,
    button: "Bring over my plan",
  };
}
