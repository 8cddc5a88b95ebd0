// Checks that the production build has the shape the executable embeds: an HTML shell, the page
// icon, one main script, one style sheet and three small scripts that the main script loads on
// demand. Builds first when there is no build yet or the sources changed after it.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureFreshBuild } from "./fresh-build.mjs";

const root = fileURLToPath(new URL("..", import.meta.url));
const dist = join(root, "dist");

ensureFreshBuild(root);

const faults = [];
const fault = (text) => faults.push(text);

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [relative(dist, path).split("\\").join("/")];
  });
}

const files = walk(dist).sort();
const scripts = files.filter((f) => /^assets\/index-[\w-]+\.js$/.test(f));
const sheets = files.filter((f) => /^assets\/index-[\w-]+\.css$/.test(f));
const known = new Set(["index.html", "favicon.svg", ...scripts, ...sheets]);

if (files.length !== 7) fault(`expected 7 files, found ${files.length}: ${files.join(", ")}`);
for (const f of files) if (!known.has(f)) fault(`unexpected file ${f}`);
if (!files.includes("index.html")) fault("index.html is missing");
if (!files.includes("favicon.svg")) fault("favicon.svg is missing");
if (scripts.length !== 4) fault(`expected 4 scripts, found ${scripts.length}`);
if (sheets.length !== 1) fault(`expected 1 style sheet, found ${sheets.length}`);

const read = (f) => readFileSync(join(dist, f), "utf8");
const html = files.includes("index.html") ? read("index.html") : "";

// The shell: language, head in order, and a body holding only the empty root element.
const headOrder = [
  /<!doctype html>/i,
  /<html lang="en">/,
  /<meta charset="UTF-8"\s*\/?>/,
  /<meta name="viewport" content="width=device-width, initial-scale=1\.0"\s*\/?>/,
  /<link rel="icon" type="image\/svg\+xml" href="\/favicon\.svg"\s*\/?>/,
  /<title>Quillmark<\/title>/,
  /<script type="module" crossorigin src="\/assets\/index-[\w-]+\.js"><\/script>/,
  /<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css"\s*\/?>/,
  /<\/head>/,
];
let at = 0;
for (const re of headOrder) {
  const m = re.exec(html.slice(at));
  if (!m) {
    fault(`index.html lacks ${re} at its place`);
    break;
  }
  at += m.index + m[0].length;
}
const body = /<body>([\s\S]*)<\/body>/.exec(html)?.[1].trim();
if (body !== '<div id="root"></div>') fault(`body must hold only the empty root element, found: ${body}`);

const htmlScripts = [...html.matchAll(/<script[^>]*src="\/([^"]+)"/g)].map((m) => m[1]);
const htmlSheets = [...html.matchAll(/<link[^>]*rel="stylesheet"[^>]*href="\/([^"]+)"/g)].map((m) => m[1]);
if (htmlScripts.length !== 1) fault(`index.html must load exactly one script, loads ${htmlScripts.length}`);
if (htmlSheets.length !== 1) fault(`index.html must load exactly one sheet, loads ${htmlSheets.length}`);
if (/modulepreload/.test(html)) fault("index.html preloads modules");

const main = htmlScripts[0];
if (main && !scripts.includes(main)) fault(`index.html names a script that is not built: ${main}`);
if (htmlSheets[0] && htmlSheets[0] !== sheets[0]) fault(`index.html names a sheet that is not built: ${htmlSheets[0]}`);

// The main script reaches each of the other three only through a dynamic import, and each of them
// takes the bridge from the main script in return.
if (main && scripts.includes(main)) {
  const mainText = read(main);
  const small = scripts.filter((s) => s !== main);
  const base = (f) => f.replace(/^assets\//, "");
  const dynamic = new Set([...mainText.matchAll(/import\(\s*["'`]\.\/(index-[\w-]+\.js)["'`]\s*\)/g)].map((m) => m[1]));
  for (const s of small) {
    if (!dynamic.has(base(s))) fault(`main script does not load ${s} through a dynamic import`);
    const statics = [...mainText.matchAll(/(?:^|[;\s}])import\s*(?:[^"'()]*from\s*)?["'`]\.\/(index-[\w-]+\.js)["'`]/g)];
    if (statics.some((m) => m[1] === base(s))) fault(`main script imports ${s} statically`);
    const text = read(s);
    if (Buffer.byteLength(text) > 4096) fault(`${s} is not small: ${Buffer.byteLength(text)} bytes`);
    if (!text.includes(base(main))) fault(`${s} does not take the bridge from the main script`);
  }
  if (dynamic.size !== 3) fault(`main script has ${dynamic.size} dynamic imports of built scripts, expected 3`);
  if (mainText.includes("jsxDEV")) fault("main script carries React's development build");
}

const icon = files.includes("favicon.svg") ? read("favicon.svg") : "";
if (!/<svg[^>]*viewBox="0 0 512 512"/.test(icon)) fault("favicon.svg is not a 512 by 512 drawing");

if (faults.length) {
  for (const f of faults) console.error(`build shape: ${f}`);
  console.error(`build shape: 0 passed, 1 failed`);
  process.exit(1);
}
console.log(`build shape: ${files.join(", ")}`);
console.log("build shape: 1 passed, 0 failed");
