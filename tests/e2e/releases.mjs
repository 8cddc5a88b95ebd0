// Releases as the maker's web host publishes them: a manifest and executables signed for 0.3.0,
// served over HTTPS on loopback under a test authority, and windows of a copy of the build that is
// the installed program, so that an update replaces the copy and never the build itself.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { BIN, listenOnLoopback, makeTestAuthority, startDesktop } from "./harness.mjs";

/**
 * Signs each of `releases` (name: contents) for 0.3.0 with a release key made in `work` and serves
 * them. `publish(version, name)` puts up the manifest that announces that release as `version` and
 * gives it; `env` points a window's updater at the server and trusts its authority.
 */
export async function serveReleases(work, releases) {
  const authority = makeTestAuthority(work);
  const sh = (args) => execFileSync("minisign", args, { cwd: work, stdio: ["pipe", "pipe", "pipe"] });
  sh(["-G", "-W", "-p", "release.pub", "-s", "release.key"]);
  const signatures = {};
  for (const [name, content] of Object.entries(releases)) {
    fs.writeFileSync(path.join(work, `${name}.bin`), content);
    sh(["-S", "-s", "release.key", "-m", `${name}.bin`, "-t", "quillmark version:0.3.0"]);
    signatures[name] = fs.readFileSync(path.join(work, `${name}.bin.minisig`), "utf8");
  }

  let current;
  const server = https.createServer({ key: authority.key, cert: authority.cert }, (req, res) => {
    if (req.url === "/latest.json") return res.end(JSON.stringify(current));
    const name = /^\/(\w+)\.bin$/.exec(req.url)?.[1];
    if (name && releases[name]) return res.end(releases[name]);
    res.statusCode = 404;
    res.end();
  });
  const base = `https://127.0.0.1:${await listenOnLoopback(server)}`;

  return {
    publish(version, name) {
      current = {
        version,
        date: "2026-12-01T09:00:00Z",
        notes: "Faster lists",
        downloads: { "linux-x86_64": { url: `${base}/${name}.bin`, signature: signatures[name] } },
      };
      return current;
    },
    env: {
      QUILLMARK_TEST_UPDATER: JSON.stringify({
        endpoints: [`${base}/latest.json`],
        pubkey: fs.readFileSync(path.join(work, "release.pub")).toString("base64"),
        requireSignedVersion: true,
      }),
      QUILLMARK_TEST_UPDATER_CA: authority.ca,
    },
    close: () => server.close(),
  };
}

/** A new folder under `work` with a copy of the build in it, the installed program: its path. */
export function installedCopy(work) {
  const copy = path.join(fs.mkdtempSync(path.join(work, "installed-")), "quillmark");
  fs.copyFileSync(BIN, copy);
  fs.chmodSync(copy, 0o755);
  return copy;
}

/** A window of the installed program `copy`, its page shown. */
export async function startInstalled(copy, env) {
  const running = await startDesktop({ binary: copy, env });
  await running.pageReady();
  return running;
}
