// The shell in its real window: the app origin, the bridge, events, permissions, navigation.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { screenColours, screenUntil, startDesktop, waitFor, windowColours } from "./harness.mjs";

let desktop;
before(async () => {
  // What the user picks in each file dialog, in the order the dialog cases below open them.
  desktop = await startDesktop({
    dialogAnswers: [["/tmp/a b.txt", "/tmp/c.txt"], ["/tmp/one.txt"], null, ["/tmp/one.txt"], ["/tmp/Report.md"], null],
  });
  await desktop.pageReady();
});
afterEach(() => desktop?.user.reset());
after(async () => desktop && (await desktop.stop()));

// First, before anything has clicked in the window.
describe("keyboard focus at start", () => {
  test("the window gives the page focus as it opens: keys typed reach it, and the first Tab its first control", async () => {
    const { driver } = desktop;
    await driver.executeScript(`window.__typed = []; addEventListener("keydown", (e) => window.__typed.push(e.key), true);`);
    const firstControl = () =>
      driver.executeScript(`return [...document.querySelectorAll("a[href], button, input, select, textarea, summary, [tabindex]")]
        .find((el) => el.tabIndex >= 0 && !el.disabled && el.checkVisibility()) === document.activeElement`);
    assert.equal(await firstControl(), false);
    // From the keyboard, through the X server: WebDriver's own keys go to the web view whatever
    // holds the window's focus.
    await desktop.user.typeReal("qm");
    await desktop.user.press("Tab", { real: true });
    await waitFor("the keys to reach the page", async () => (await driver.executeScript("return window.__typed.length")) >= 3, 3000).catch(() => {});
    assert.deepEqual(await driver.executeScript("return window.__typed"), ["q", "m", "Tab"]);
    assert.equal(await firstControl(), true);
  });
});

describe("page and origin", () => {
  test("the window shows the embedded page from the app origin", async () => {
    const page = await desktop.driver.executeScript(
      "return { href: location.href, title: document.title, root: !!document.getElementById('root') }",
    );
    assert.deepEqual(page, { href: "quillmark://localhost/index.html", title: "Quillmark", root: true });
    await waitFor("the page to render", () =>
      desktop.driver.executeScript("return document.getElementById('root').childElementCount > 0"),
    );
  });

  test("the window paints the page on the screen", async () => {
    // What the X server shows is compared with what the page says it draws: the sidebar's and the
    // page's grounds at a point of each that holds nothing else, and text and icons besides.
    const page = await desktop.driver.executeScript(`
      const hex = (css) => css.match(/\\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
      const side = document.querySelector(".ws-side");
      const r = side.getBoundingClientRect();
      return { side: hex(getComputedStyle(side).backgroundColor), ground: hex(getComputedStyle(document.body).backgroundColor),
               sidePoint: [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)],
               groundPoint: [Math.round((r.right + innerWidth) / 2), innerHeight - 20] };`);
    const [side, ground] = await screenUntil(
      "the page painted",
      () => windowColours(desktop, "window.png", [page.sidePoint, page.groundPoint]),
      ([s, g]) => s === page.side && g === page.ground,
    );
    assert.deepEqual([side, ground], [page.side, page.ground]);
    assert.notEqual(page.side, page.ground);
    const colours = screenColours(desktop);
    assert.ok(colours > 100, `${colours} colours`);
  });

  test("files answer under their own path and unknown paths get the HTML shell", async () => {
    const got = await desktop.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const read = async (p) => { const r = await fetch(p); return [r.status, r.headers.get("content-type"), await r.text()]; };
      Promise.all([read("/favicon.svg"), read("/index.html"), read("/no/such/page"), read("/")])
        .then(done, (e) => done(String(e)));`);
    const [icon, shell, missing, root] = got;
    assert.equal(icon[0], 200);
    assert.equal(icon[1], "image/svg+xml");
    assert.match(icon[2], /^<svg/);
    assert.equal(shell[1], "text/html");
    assert.equal(missing[2], shell[2]);
    assert.equal(root[2], shell[2]);
  });

  test("the host object exists before page scripts and cannot be replaced", async () => {
    const host = await desktop.driver.executeScript(`
      const before = window.__QUILLMARK_HOST__;
      try { window.__QUILLMARK_HOST__ = { post() {} }; } catch (e) {}
      try { before.post = () => {}; } catch (e) {}
      return { frozen: Object.isFrozen(before), same: window.__QUILLMARK_HOST__ === before,
               post: typeof before.post };`);
    assert.deepEqual(host, { frozen: true, same: true, post: "function" });
  });

  test("the window opens at 1200 by 820 and keeps its minimum of 860 by 620", async () => {
    const win = desktop.driver.manage().window();
    const first = await win.getRect();
    assert.deepEqual([first.width, first.height], [1200, 820]);
    await win.setRect({ width: 500, height: 400 });
    const small = await waitFor("the resize", async () => {
      const r = await win.getRect();
      return r.width !== 1200 ? r : null;
    });
    assert.deepEqual([small.width, small.height], [860, 620]);
    await win.setRect({ width: 1500, height: 1000 });
    const large = await waitFor("the resize", async () => {
      const r = await win.getRect();
      return r.width === 1500 ? r : null;
    });
    assert.equal(large.height, 1000);
  });
});

describe("desktop identity", () => {
  test("the window carries the page icon as its own", () => {
    const out = execFileSync("xprop", ["-display", desktop.env.DISPLAY, "-name", "Quillmark", "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON"], {
      encoding: "utf8",
      maxBuffer: 64 << 20,
    });
    const values = out.slice(out.indexOf("=") + 1).split(",").map(Number);
    const [width, height] = values;
    assert.deepEqual([width, height], [256, 256], out.slice(0, 300));
    const pixel = (x, y) => (values[2 + y * width + x] >>> 0).toString(16);
    // A rounded corner is clear; the middle of the sheet is its paper colour, fully opaque.
    assert.equal(pixel(2, 2), "0");
    assert.equal(pixel(128, 180), "fff7f4ec");
  });

  test("the desktop entry names the window's class", () => {
    const entry = fs.readFileSync(new URL("../../packaging/com.brindlex.quillmark.desktop.in", import.meta.url), "utf8");
    const wanted = entry.match(/^StartupWMClass=(.*)$/m)[1];
    const out = execFileSync("xprop", ["-display", desktop.env.DISPLAY, "-name", "Quillmark", "WM_CLASS"], { encoding: "utf8" });
    const [, className] = out.match(/"[^"]*", "([^"]*)"/);
    assert.equal(className, wanted);
  });
});

describe("bridge", () => {
  const cases = [
    { name: "application version", cmd: "app.version", args: {}, ok: true, value: "0.2.1" },
    ...["notification.notify", "notification.request_permission", "dialog.message", "dialog.ask", "dialog.confirm", "process.exit"].map((cmd) => ({
      name: `${cmd} refused by the permission list`,
      cmd,
      args: {},
      ok: false,
      error: `${cmd} not allowed on window "main": it is not on the window's permission list`,
    })),
    ...["window.title", "menu.popup", "tray.set_icon", "path.join", "updater.install"].map((cmd) => ({
      name: `${cmd} is permitted but not provided`,
      cmd,
      args: {},
      ok: false,
      error: `Command ${cmd} not found`,
    })),
    { name: "unknown application command", cmd: "plan_list_task", args: {}, ok: false, error: "Command plan_list_task not found" },
    {
      name: "listen without a handler",
      cmd: "event.listen",
      args: { event: "plan-updated" },
      ok: false,
      error: "invalid args `handler` for command `event.listen`: command event.listen missing required key handler",
    },
    {
      name: "event name outside the allowed characters",
      cmd: "event.emit",
      args: { event: "plan updated" },
      ok: false,
      error:
        "invalid args `event` for command `event.emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.",
    },
    { name: "closing a resource that does not exist", cmd: "resources.close", args: { rid: 99 }, ok: false, error: "resource id 99 is invalid" },
    ...[
      ["several files chosen arrive in order", true, ["/tmp/a b.txt", "/tmp/c.txt"]],
      ["one file chosen arrives as a list of one", true, ["/tmp/one.txt"]],
      ["a cancelled dialog answers null", true, null],
      ["one file chosen where only one may be arrives as a path", false, "/tmp/one.txt"],
    ].map(([name, multiple, value]) => ({
      name: `open dialog: ${name}`,
      cmd: "dialog.open",
      args: { options: { multiple, directory: false, title: "Attach files" } },
      ok: true,
      value,
    })),
    ...[
      ["the chosen path", "/tmp/Report.md"],
      ["null when cancelled", null],
    ].map(([name, value]) => ({
      name: `save dialog answers ${name}`,
      cmd: "dialog.save",
      args: { options: { defaultPath: "Report.md", filters: [{ name: "Markdown", extensions: ["md"] }] } },
      ok: true,
      value,
    })),
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const got = await desktop.invoke(c.cmd, c.args);
      assert.deepEqual(got, c.ok ? { ok: true, value: c.value } : { ok: false, error: c.error });
    });
  }

  test("a message that is not an invoke gets an error answer, one without an id none", async () => {
    const got = await desktop.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const seen = [];
      const previous = window.__quillmarkReceive;
      // The page's own traffic passes on; ids this high are never the page's.
      window.__quillmarkReceive = (t) => (JSON.parse(t).id >= 999999990 ? seen.push(JSON.parse(t)) : previous(t));
      window.__QUILLMARK_HOST__.post("not json");
      window.__QUILLMARK_HOST__.post(JSON.stringify({ kind: "invoke", cmd: "app.version", args: {} }));
      window.__QUILLMARK_HOST__.post(JSON.stringify({ kind: "invoke", id: 999999995, cmd: "app.version", args: [] }));
      window.__QUILLMARK_HOST__.post(JSON.stringify({ kind: "event", id: 999999996 }));
      setTimeout(() => { window.__quillmarkReceive = previous; done(seen); }, 500);`);
    assert.deepEqual(got, [
      { kind: "result", id: 999999995, ok: false, error: "The arguments of an invoke must be an object" },
      { kind: "result", id: 999999996, ok: false, error: "The message is not an invoke" },
    ]);
  });

  test("events reach listeners until they unlisten", async () => {
    const listened = await desktop.listen("qm-test");
    assert.equal(listened.ok, true);
    assert.deepEqual(await desktop.invoke("event.emit", { event: "qm-test", payload: { n: 1 } }), { ok: true, value: null });
    const events = await waitFor("the event", async () => ((await desktop.events()).length ? desktop.events() : null));
    assert.deepEqual(events, [{ event: "qm-test", id: listened.value, payload: { n: 1 } }]);
    assert.deepEqual(await desktop.invoke("event.unlisten", { event: "qm-test", eventId: listened.value }), {
      ok: true,
      value: null,
    });
    await desktop.invoke("event.emit", { event: "qm-test", payload: { n: 2 } });
    // Events reach the page in the order they were emitted: once one emitted after it has come,
    // the second would have come too.
    const later = await desktop.listen("qm-later");
    await desktop.invoke("event.emit", { event: "qm-later", payload: null });
    await waitFor("the later event", async () => (await desktop.events()).some((e) => e.event === "qm-later"));
    assert.deepEqual(
      (await desktop.events()).map((e) => e.event),
      ["qm-test", "qm-later"],
    );
    await desktop.invoke("event.unlisten", { event: "qm-later", eventId: later.value });
  });
});

describe("frames", () => {
  // What each frame runs: both commands posted through its own message handler, and through the
  // host object as well should it have one. The ids are never the page's own.
  const attempt = (target) => `
    const post = (m) => {
      const text = JSON.stringify(m);
      if (window.webkit && window.webkit.messageHandlers.quillmark) window.webkit.messageHandlers.quillmark.postMessage(text);
      if (window.__QUILLMARK_HOST__) window.__QUILLMARK_HOST__.post(text);
    };
    post({ kind: "invoke", id: 999999980, cmd: "save_text_file", args: { path: ${JSON.stringify(target)}, contents: "from a frame" } });
    post({ kind: "invoke", id: 999999981, cmd: "plan_create_task", args: { title: "Made by a frame" } });
    parent.postMessage("ran in " + window.name, "*");`;

  test("no frame but the app's top-level document reaches the commands", async () => {
    const dump = () => desktop.sql(".dump");
    const target = path.join(desktop.dir, "from-a-frame.md");
    await desktop.pageReady();
    const before = dump();
    const script = attempt(target);
    const got = await desktop.driver.executeAsyncScript(
      `const [script, done] = [arguments[0], arguments[arguments.length - 1]];
       const ran = [];
       const answers = [];
       const previous = window.__quillmarkReceive;
       window.__quillmarkReceive = (t) => (JSON.parse(t).id >= 999999980 ? answers.push(JSON.parse(t).id) : previous(t));
       const heard = (e) => ran.push(e.data);
       window.addEventListener("message", heard);
       const frame = (name, set) => { const f = document.createElement("iframe"); f.name = name; set(f); document.body.appendChild(f); return f; };
       const page = "<script>" + script + "<" + "/script>";
       frame("sandboxed", (f) => { f.sandbox = "allow-scripts"; f.srcdoc = page; });
       frame("data", (f) => { f.src = "data:text/html," + encodeURIComponent(page); });
       // A frame of the page's own origin, running the attempt in its own window.
       frame("same-origin", () => {}).contentWindow.eval(script);
       setTimeout(() => {
         window.__quillmarkReceive = previous;
         window.removeEventListener("message", heard);
         done({ ran, answers });
       }, 1500);`,
      script,
    );
    // The same-origin frame ran and was refused; the other two are kept from loading at all.
    assert.deepEqual(got, { ran: ["ran in same-origin"], answers: [] });
    // A round trip of the page's own after them: the native side takes messages in order, so what
    // the frames posted has been handled by the time it answers.
    assert.deepEqual(await desktop.invoke("app.version"), { ok: true, value: "0.2.1" });
    assert.equal(fs.existsSync(target), false);
    assert.equal(dump(), before);

    // The page's own calls still work.
    assert.deepEqual(await desktop.invoke("save_text_file", { path: target, contents: "from the page" }), { ok: true, value: null });
    assert.equal(fs.readFileSync(target, "utf8"), "from the page");
    const made = await desktop.invoke("plan_create_task", { title: "Made by the page" });
    assert.equal(made.ok, true, JSON.stringify(made));
    await desktop.driver.executeScript("document.querySelectorAll('iframe').forEach((f) => f.remove())");
  });

  test("the top document's own message handler without the host object changes nothing", async () => {
    const target = path.join(desktop.dir, "around-the-host.md");
    const got = await desktop.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const answers = [];
       const previous = window.__quillmarkReceive;
       // The host's own round trip after it: messages are taken in order, so an answer to the first
       // would come before the second's.
       window.__quillmarkReceive = (t) => {
         const { id } = JSON.parse(t);
         if (id < 999999980) return previous(t);
         answers.push(id);
         if (id === 999999983) { window.__quillmarkReceive = previous; done(answers); }
       };
       window.webkit.messageHandlers.quillmark.postMessage(JSON.stringify({ kind: "invoke", id: 999999982, cmd: "save_text_file", args: { path: arguments[0], contents: "x" } }));
       window.__QUILLMARK_HOST__.post(JSON.stringify({ kind: "invoke", id: 999999983, cmd: "app.version", args: {} }));`,
      target,
    );
    assert.deepEqual(got, [999999983]);
    assert.equal(fs.existsSync(target), false);
  });
});

describe("navigation", () => {
  test("navigating off the app origin is refused and the page stays as it was", async () => {
    await desktop.driver.executeScript("window.__stayed = true");
    const targets = ["http://127.0.0.1:9/", "file:///etc/hostname", "quillmark://elsewhere/index.html", "about:blank", "about:srcdoc"];
    for (const target of targets) {
      await desktop.driver.executeScript("location.href = arguments[0]", target);
      // A refused navigation gives the page no sign: what is checked is that nothing comes, so the
      // page is given a while in which a navigation that was let through would have replaced it.
      await sleep(700);
      const page = await desktop.driver.executeScript("return [location.href, window.__stayed === true]");
      assert.deepEqual(page, ["quillmark://localhost/index.html", true], target);
    }
    assert.deepEqual(desktop.launches(), []);
  });

  test("a web link the user clicks opens in the default browser", async () => {
    await desktop.driver.executeScript(`
      const a = document.createElement("a");
      a.id = "qm-link"; a.href = "https://example.invalid/help?q=1"; a.textContent = "help";
      a.style = "position:fixed;top:10px;left:10px;z-index:99999;font-size:40px;background:#fff";
      document.body.appendChild(a);`);
    await desktop.user.click("#qm-link");
    const launched = await waitFor("the browser launch", () => desktop.launches().length && desktop.launches());
    assert.deepEqual(launched, ["https://example.invalid/help?q=1"]);
    assert.equal(await desktop.driver.executeScript("return location.href"), "quillmark://localhost/index.html");
  });
});
