// Settings in Debian's Chromium: the sample plan, a plain browser, and, through the recording bridge,
// the answers only the desktop window gives (its executable's path, the legacy status, the version).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { LOOKS, chooseOption, goTo, pageHarness, panelTitled as panel, shot, spills, until } from "./harness.mjs";

const { open } = pageHarness();

const FALLBACK = "/Applications/Quillmark.app/Contents/MacOS/quillmark";
const panelTitles = (page) => page.locator(".settings-grid .panel-head h3").allInnerTexts();
const snippets = (page) =>
  page.locator(".snippet").evaluateAll((blocks) => blocks.map((b) => [b.ariaLabel, b.querySelector("pre").textContent]));
const about = (page) => panel(page, "About").locator("p").innerText();
const toast = (page) => page.locator(".qlm-toast");
const toastTexts = (page) => toast(page).locator(".qlm-toast-title, .qlm-toast-description").allInnerTexts();

/** The three snippets for an executable at path, written out by hand. */
function expectedSnippets(word, jsonPath) {
  return [
    ["Claude Code", `claude mcp add quillmark -- ${word} --mcp`],
    ["Codex", `codex mcp add quillmark -- ${word} --mcp`],
    [
      "Claude Desktop and other apps (JSON)",
      `{\n  "mcpServers": {\n    "quillmark": {\n      "command": ${jsonPath},\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}`,
    ],
  ];
}

/** Opens the page and goes to Settings; waits until the About panel stands. */
async function openSettings(search, options) {
  const opened = await open(search, options);
  await opened.page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
  await goTo(opened.page, "Settings");
  await panel(opened.page, "About").waitFor();
  return opened;
}

describe("the sample plan", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await openSettings("?demo"));
    await page.locator(".snippet").first().waitFor();
    await panel(page, "Older Quillmark").waitFor();
  });
  after(() => close());

  test("the intro, then the five panels in order", async () => {
    assert.equal(await page.locator(".page-intro h2").innerText(), "Settings");
    assert.equal(await page.locator(".page-intro p").innerText(), "How Quillmark looks and bringing over an older plan.");
    assert.deepEqual(await panelTitles(page), ["Use with your own AI", "Appearance", "Privacy", "Older Quillmark", "About"]);
  });

  test("the snippets carry the preview's fallback path bare", async () => {
    assert.deepEqual(await snippets(page), expectedSnippets(FALLBACK, `"${FALLBACK}"`));
    assert.match(await panel(page, "Use with your own AI").locator("p").innerText(), /^Connect Claude, Codex or any MCP app/);
  });

  test("the snippets draw each character on its own: no ligature joins the hyphens of --mcp", async () => {
    const code = page.locator(".snippet pre").first();
    const drawn = async (ligatures) => {
      await page.evaluate((value) => {
        const style = document.getElementById("ligatures") ?? document.head.appendChild(document.createElement("style"));
        style.id = "ligatures";
        style.textContent = value ? `.snippet pre { font-variant-ligatures: ${value} !important; }` : "";
      }, ligatures);
      return code.screenshot();
    };
    const withNone = await drawn("none");
    // Where the mono font has no such ligature the test could not tell; it has one here.
    assert.equal(withNone.equals(await drawn("normal")), false);
    assert.equal(withNone.equals(await drawn("")), true);
  });

  test("the older plan was brought over an hour before the page opened", async () => {
    const older = panel(page, "Older Quillmark");
    assert.deepEqual(await older.locator("p").allInnerTexts(), [
      "Tasks, events, notes and routines from the older Quillmark were brought over Today, 9:00 AM. Its own files are only read, never changed.",
      "/Users/demo/Documents/Velmor Workspace/metadata/workspace-db.json",
    ]);
    assert.equal(await older.getByRole("button").innerText(), "Bring in anything new");
  });

  test("privacy, and About without a version outside the desktop window", async () => {
    assert.deepEqual(await panel(page, "Privacy").locator(".privacy-line").allInnerTexts(), [
      "Your tasks, notes, routines and time stay on this computer.",
      "Attached files aren't copied or uploaded. Tasks only remember where they are.",
      "Quillmark AI only receives what you type and your open task titles, and only when you ask it something.",
    ]);
    assert.equal(await about(page), "Quillmark by Brindlex");
    assert.equal(await panel(page, "About").getByRole("button").count(), 0);
    const link = panel(page, "About").getByRole("link", { name: "Contact support" });
    assert.deepEqual(
      await link.evaluate((a) => [a.getAttribute("href"), a.target, a.rel]),
      ["https://brindlex.example/contact", "_blank", "noreferrer"],
    );
  });

  test("the connection panel spans both columns; the others share them equally", async () => {
    const [grid, agent, look, privacy] = await Promise.all(
      [page.locator(".settings-grid"), panel(page, "Use with your own AI"), panel(page, "Appearance"), panel(page, "Privacy")].map(
        (l) => l.boundingBox(),
      ),
    );
    assert.equal(agent.width, grid.width);
    assert.equal(look.y, privacy.y);
    assert.equal(look.width, privacy.width);
    assert.equal(Math.round(privacy.x - (look.x + look.width)), 20);
  });

  test("Copy puts the exact snippet on the clipboard; a refused copy says so", async () => {
    const codex = page.locator(".snippet", { hasText: "Codex" });
    await codex.getByRole("button", { name: "Copy" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Copied"]);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `codex mcp add quillmark -- ${FALLBACK} --mcp`);

    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
    });
    await page.locator(".snippet", { hasText: "JSON" }).getByRole("button", { name: "Copy" }).click();
    await toast(page).filter({ hasText: "Couldn't copy" }).waitFor();
    const refused = toast(page).filter({ hasText: "Couldn't copy" });
    assert.equal(await refused.getAttribute("data-tone"), "danger");
    assert.equal(await refused.locator(".qlm-toast-description").count(), 0);
    assert.deepEqual(failures, []);
  });
});

describe("appearance", () => {
  test("Dark and Iris apply at once and are kept over a reload", async () => {
    const { page, close, failures } = await openSettings("?demo");
    const attributes = () =>
      page.evaluate(() => [document.documentElement.dataset.mode, document.documentElement.dataset.theme]);
    // The page starts in the system's mode with lagoon.
    assert.deepEqual(await attributes(), ["system", "lagoon"]);
    const mode = page.getByRole("radiogroup", { name: "Mode" });
    assert.deepEqual(await mode.getByRole("radio").allInnerTexts(), ["Automatic", "Light", "Dark"]);
    assert.equal(await mode.getByRole("radio", { checked: true }).innerText(), "Automatic");

    // The control follows the top bar's button, and the top bar follows the control.
    await page.getByRole("button", { name: "Dark mode" }).click();
    assert.equal(await mode.getByRole("radio", { checked: true }).innerText(), "Dark");
    await mode.getByRole("radio", { name: "Light" }).click();
    assert.equal(await page.getByRole("button", { name: "Dark mode" }).count(), 1);
    assert.deepEqual(await attributes(), ["light", "lagoon"]);

    await mode.getByRole("radio", { name: "Dark" }).click();
    await page.getByRole("combobox", { name: "Accent colour" }).click();
    // The list opens a frame after the click.
    await page.getByRole("option", { name: "Amber" }).waitFor();
    assert.deepEqual(await page.getByRole("option").allInnerTexts(), ["Cobalt", "Lagoon", "Iris", "Amber"]);
    await chooseOption(page, "Iris");
    assert.deepEqual(await attributes(), ["dark", "iris"]);
    assert.equal(await page.getByRole("button", { name: "Light mode" }).count(), 1);

    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Today" }).waitFor();
    assert.deepEqual(await attributes(), ["dark", "iris"]);
    await goTo(page, "Settings");
    await panel(page, "Appearance").waitFor();
    assert.equal(await page.getByRole("radiogroup", { name: "Mode" }).getByRole("radio", { checked: true }).innerText(), "Dark");
    assert.equal(await page.getByRole("combobox", { name: "Accent colour" }).innerText(), "Iris");

    // And back to following the system.
    await page.getByRole("radiogroup", { name: "Mode" }).getByRole("radio", { name: "Automatic" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("qlm-mode")), "system");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("the older plan", () => {
  test("the preview's import reports nothing new", async () => {
    const { page, close } = await openSettings("?demo");
    const button = panel(page, "Older Quillmark").getByRole("button", { name: "Bring in anything new" });
    await button.click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Checked the older Quillmark", "Brought in nothing new."]);
    assert.equal(await toast(page).getAttribute("data-tone"), "success");
    await close();
  });

  test("inside the desktop window: a refused import tells why; the next one brings the plan and switches the panel", async () => {
    let status = { path: "/home/ann/Quillmark Workspace/metadata/workspace-db.json", imported_at: null };
    let refuse = true;
    const { page, close, bridge } = await openSettings("", {
      bridge: {
        quillmark_status: () => status,
        quillmark_import: () => {
          if (refuse) throw "Couldn't find Quillmark's data on this computer.";
          status = { ...status, imported_at: 1772613000 };
          return { tasks: 3, events: 0, notes: 1, routines: 0, files: 2, skipped: 0 };
        },
      },
    });
    const older = panel(page, "Older Quillmark");
    await older.waitFor();
    assert.equal(
      await older.locator("p").first().innerText(),
      "The older Quillmark is on this computer. Its tasks, events, notes and routines can be brought over. Its own files are only read, never changed.",
    );
    await older.getByRole("button", { name: "Bring over my plan" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't bring over the older plan", "Couldn't find Quillmark's data on this computer."]);
    assert.equal(await older.getByRole("button", { name: "Bring over my plan" }).isEnabled(), true);

    refuse = false;
    const listings = bridge.calls("plan_list_tasks").length;
    await older.getByRole("button", { name: "Bring over my plan" }).click();
    await toast(page).filter({ hasText: "Checked the older Quillmark" }).waitFor();
    assert.equal(
      await toast(page).filter({ hasText: "Checked the older Quillmark" }).locator(".qlm-toast-description").innerText(),
      "Brought in 3 tasks and 1 note.",
    );
    await older.getByRole("button", { name: "Bring in anything new" }).waitFor();
    assert.match(await older.locator("p").first().innerText(), /were brought over Today, 9:30 AM\. Its own files/);
    assert.equal(bridge.calls("plan_list_tasks").length, listings + 1);
    // The shell's start-up import was the first status read and the first (silently refused) import.
    assert.equal(bridge.calls("quillmark_status").length, 3);
    assert.equal(bridge.calls("quillmark_import").length, 3);
    await close();
  });
});

describe("inside the desktop window", () => {
  test("a path with a blank is quoted on the command lines; no legacy plan leaves its panel out; the version and the update check", async () => {
    const path = "/opt/Quillmark Apps/quillmark";
    const { page, close, bridge } = await openSettings("", {
      bridge: {
        mcp_command: () => path,
        quillmark_status: () => ({ path: null, imported_at: null }),
        "app.version": () => "0.2.1",
        updates_enabled: () => true,
        "updater.check": () => null,
      },
    });
    await page.locator(".snippet").first().waitFor();
    assert.deepEqual(await snippets(page), expectedSnippets(`"${path}"`, `"${path}"`));
    await panel(page, "About").getByRole("button", { name: "Check for updates" }).waitFor();
    assert.deepEqual(await panelTitles(page), ["Use with your own AI", "Appearance", "Privacy", "About"]);
    assert.equal(await about(page), "Quillmark version 0.2.1 by Brindlex");

    await panel(page, "About").getByRole("button", { name: "Check for updates" }).click();
    await toast(page).waitFor();
    assert.deepEqual(await toastTexts(page), ["Quillmark is up to date"]);
    assert.deepEqual(bridge.calls("updater.check"), [{ headers: {} }]);
    await close();
  });

  test("reads that fail hide what needs them and say nothing", async () => {
    const { page, close, bridge } = await openSettings("", {
      bridge: {
        mcp_command: () => {
          throw "No such file or directory";
        },
        quillmark_status: () => {
          throw "poisoned lock: another task failed inside";
        },
        updates_enabled: () => {
          throw "Command updates_enabled not found";
        },
        // app.version is left unanswered, so the shell refuses it.
      },
    });
    // The panels post their reads together, the legacy status among them.
    const reads = ["mcp_command", "app.version", "updates_enabled"];
    await until("the panels' reads", () => reads.every((cmd) => bridge.calls(cmd).length > 0));
    await bridge.answered();
    assert.deepEqual(await panelTitles(page), ["Appearance", "Privacy", "About"]);
    assert.equal(await about(page), "Quillmark by Brindlex");
    assert.equal(await panel(page, "About").getByRole("button").count(), 0);
    assert.equal(await toast(page).count(), 0);
    await close();
  });
});

describe("a plain browser", () => {
  test("About has no version and no update check; the snippets show the fallback path", async () => {
    const { page, close, failures } = await openSettings("");
    await page.locator(".snippet").first().waitFor();
    assert.equal(await about(page), "Quillmark by Brindlex");
    assert.equal(await panel(page, "About").getByRole("button").count(), 0);
    assert.deepEqual(await snippets(page), expectedSnippets(FALLBACK, `"${FALLBACK}"`));
    // The legacy status is refused outside the desktop window: no older plan.
    assert.deepEqual(await panelTitles(page), ["Use with your own AI", "Appearance", "Privacy", "About"]);
    assert.equal(await toast(page).count(), 0);
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("how Settings looks", () => {
  for (const { width, height, colorScheme, name } of LOOKS) {
    test(`at ${width} px, ${colorScheme}`, async () => {
      const { page, close } = await openSettings("?demo", { width, height, colorScheme });
      await page.locator(".snippet").first().waitFor();
      await panel(page, "Older Quillmark").waitFor();
      await page.mouse.move(0, 0);
      await shot(page, `settings-${name}`);
      await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      await shot(page, `settings-${name}-end`);
      // Every block of the view stays inside the content column.
      assert.deepEqual(await spills(page, ".ws-content"), []);
      const [look, privacy] = await Promise.all([panel(page, "Appearance").boundingBox(), panel(page, "Privacy").boundingBox()]);
      // At 860 px and narrower the grid has one column.
      assert.equal(privacy.y > look.y + look.height, width <= 860);
      await close();
    });
  }
});
