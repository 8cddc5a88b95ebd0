// Reports in Debian's Chromium: the demo plan's week and month on Wednesday 4 March 2026 at 10:00 in
// Berlin, the empty demo plan, and, through the recording bridge, reading and saving in the desktop
// window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { WEDNESDAY_10, pageHarness, shot, spills, taskRecord, until } from "./harness.mjs";

const { open } = pageHarness();

const title = (page) => page.locator(".report-title");
const kpi = (page, label) => page.locator(".ws-kpi").filter({ has: page.getByText(label, { exact: true }) });
const kpiTexts = (page) => page.locator(".ws-kpi").evaluateAll((cards) => cards.map((c) => c.innerText.split("\n")));
const panel = (page, name) => page.locator(".panel").filter({ has: page.getByRole("heading", { name, exact: true }) });
const toast = (page) => page.locator(".qlm-toast");
const toastTexts = (page) => toast(page).locator(".qlm-toast-title, .qlm-toast-description").allInnerTexts();
const dayLabels = (page) => page.locator(".day-bar-label").allTextContents();

async function openReports(search = "?demo", options = {}) {
  const opened = await open(search, options);
  // A narrow window keeps its pages in the drawer.
  if ((options.width ?? 1200) <= 860) await opened.page.getByRole("button", { name: "Open menu" }).click();
  await opened.page.getByRole("button", { name: "Reports", exact: true }).click();
  // The drawer slides out of sight before anything is looked at.
  await opened.page.waitForFunction(() => document.querySelector(".ws-side").getBoundingClientRect().right <= 0.5 || innerWidth > 860);
  await opened.page.locator(".kpi-grid").or(opened.page.locator(".boot-inline")).first().waitFor();
  return opened;
}

// The demo's tracked time for the week of 2 March: spans on Monday to Wednesday, the running timer
// on the Hillside estimate among them.
const DEMO_WEEK_MARKDOWN = [
  "# Week of Mar 2 – 8, 2026",
  "",
  "**Done:** 2 · **Time tracked:** 5h 24m · **Added:** 0",
  "",
  "## Time by project",
  "",
  "- Billing: 2h 57m",
  "- Personal: 1h 31m",
  "- Hillside: 56m",
  "",
  "## Done",
  "",
  "### No project",
  "",
  "- Renew domain",
  "",
  "### Hillside",
  "",
  "- Reply to the Hillside site inspection report (42m)",
  "",
  "## Still open and overdue",
  "",
  "- Send invoice #1042 to Marta (Billing)",
  "",
].join("\n");

describe("the sample plan's current week", () => {
  let page;
  let close;
  let failures;
  before(async () => {
    ({ page, close, failures } = await openReports());
    await page.locator(".kpi-grid").waitFor();
  });
  after(() => close());

  test("the bar: this week's name, Next disabled, no way back, Copy and no Save outside the desktop", async () => {
    assert.equal(await page.getByRole("heading", { level: 1 }).innerText(), "Reports");
    assert.equal(await page.getByRole("button", { name: "Reports", exact: true }).getAttribute("aria-current"), "page");
    assert.equal(await title(page).innerText(), "Mar 2 – 8, 2026");
    assert.equal(await page.getByRole("radio", { name: "Week" }).isChecked(), true);
    assert.equal(await page.getByRole("button", { name: "Next week" }).isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Previous week" }).isEnabled(), true);
    assert.equal(await page.getByRole("button", { name: "This week" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Copy" }).isEnabled(), true);
    assert.equal(await page.getByRole("button", { name: "Save as file" }).count(), 0);
  });

  test("the key figures", async () => {
    assert.deepEqual(await kpiTexts(page), [
      ["Done", "2"],
      ["Time tracked", "5h 24m"],
      ["Added", "0"],
      ["Busiest day", "Monday", "3h 39m"],
    ]);
  });

  test("one bar per day, filled against the busiest day, with its table for assistive technology", async () => {
    const chart = page.getByRole("img", { name: "Time tracked each day, 5h 24m in total" });
    assert.deepEqual(await dayLabels(page), ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
    const shares = await chart.locator(".day-bar-fill").evaluateAll((bars) => bars.map((b) => Number(b.style.getPropertyValue("--share"))));
    assert.deepEqual(
      shares.map((share) => Math.round(share * 13140)),
      [13140, 5460, 840, 0, 0, 0, 0],
    );
    // The fill stands upright: Monday's reaches the top of its track, Wednesday's a sliver at the foot.
    const heights = await chart.locator(".day-bar-track").evaluateAll((tracks) => tracks.map((t) => t.getBoundingClientRect().height));
    assert.ok(heights[0] > 150, `track height ${heights[0]}`);
    const table = page.locator("table.sr-only");
    assert.equal(await table.locator("caption").innerText(), "Time tracked each day");
    assert.deepEqual((await table.locator("tr").allInnerTexts()).slice(0, 4), [
      "Monday, Mar 2\t3h 39m",
      "Tuesday, Mar 3\t1h 31m",
      "Wednesday, Mar 4\t14m",
      "Thursday, Mar 5\t0m",
    ]);
  });

  test("a bar's tip shows under the pointer and on focus; only bars with time take focus", async () => {
    const bars = page.locator(".day-bar");
    const tip = (i) => bars.nth(i).locator(".day-bar-tip");
    assert.equal(await tip(0).isVisible(), false);
    await bars.nth(0).hover();
    assert.equal(await tip(0).innerText(), "Monday, Mar 2 · 3h 39m");
    await bars.nth(4).hover();
    assert.equal(await tip(0).isVisible(), false);
    assert.equal(await tip(4).innerText(), "Friday, Mar 6 · No time tracked");
    await page.mouse.move(0, 0);
    assert.deepEqual(await bars.evaluateAll((all) => all.map((b) => b.tabIndex)), [0, 0, 0, -1, -1, -1, -1]);
    await bars.nth(1).focus();
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.querySelector(".day-bar-label")?.textContent), "Wed");
    assert.equal(await tip(2).innerText(), "Wednesday, Mar 4 · 14m");
    // The focused bar wears the ring that any other control wears under keyboard focus.
    const ring = () =>
      page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return [style.outlineStyle, style.outlineWidth, style.outlineColor, style.outlineOffset];
      });
    const barRing = await ring();
    await page.getByRole("button", { name: "Previous week" }).focus();
    assert.deepEqual(barRing, await ring());
    assert.equal(barRing[0], "solid");
    await bars.nth(2).focus();
    await page.keyboard.press("Tab");
    assert.equal(await tip(2).isVisible(), false);
  });

  test("where the time went: projects by time with their shares", async () => {
    const rows = panel(page, "Where the time went").locator(".project-bar");
    assert.deepEqual(await rows.locator("div").allInnerTexts(), ["Billing\n2h 57m · 55%", "Personal\n1h 31m · 28%", "Hillside\n56m · 17%"]);
    const fills = await rows.locator("progress").evaluateAll((bars) => bars.map((b) => [b.value, b.max]));
    assert.deepEqual(fills, [
      [10620, 10620],
      [5460, 10620],
      [3360, 10620],
    ]);
  });

  test("the done tasks by project and the overdue ones", async () => {
    const done = panel(page, "Done (2)");
    assert.deepEqual(await done.locator(".report-group .ws-section").allInnerTexts(), ["NO PROJECT", "HILLSIDE"]);
    assert.deepEqual(await done.locator(".report-task").allInnerTexts(), [
      "Renew domain",
      "Reply to the Hillside site inspection report\n42m",
    ]);
    assert.equal(await done.locator(".report-task svg.success").count(), 2);
    assert.deepEqual(await panel(page, "Still open and overdue").locator(".report-task").allInnerTexts(), [
      "Send invoice #1042 to Marta\nBilling",
    ]);
  });

  test("Copy puts the report's Markdown on the clipboard", async () => {
    await page.evaluate(() => navigator.clipboard.writeText(""));
    await page.getByRole("button", { name: "Copy" }).click();
    await toast(page).filter({ hasText: "Report copied" }).waitFor();
    assert.deepEqual(await toastTexts(page), ["Report copied", "Paste it into an email or document."]);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), DEMO_WEEK_MARKDOWN);
    assert.deepEqual(failures, []);
  });
});

describe("opening a task from the report", () => {
  test("a done row and an overdue row open their task in the sheet", async () => {
    const { page, close, failures } = await openReports();
    const sheet = page.getByRole("dialog", { name: "Task" });
    for (const [panelName, title] of [
      ["Done (2)", "Reply to the Hillside site inspection report"],
      ["Still open and overdue", "Send invoice #1042 to Marta"],
    ]) {
      await panel(page, panelName).locator(".report-task", { hasText: title }).click();
      await sheet.waitFor();
      assert.equal(await sheet.getByRole("textbox", { name: "Title" }).inputValue(), title);
      await page.keyboard.press("Escape");
      await sheet.waitFor({ state: "detached" });
    }
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("moving between periods", () => {
  test("back two weeks, forward one, then This week returns to the current one", async () => {
    const { page, close, failures } = await openReports();
    const previous = page.getByRole("button", { name: "Previous week" });
    await previous.click();
    await previous.click();
    assert.equal(await title(page).innerText(), "Feb 16 – 22, 2026");
    assert.equal(await page.getByRole("button", { name: "Next week" }).isEnabled(), true);
    await page.locator(".kpi-grid").waitFor();
    // The demo tracks time on every weekday before today; nothing was done that week.
    assert.equal(await kpi(page, "Time tracked").locator("strong").innerText(), "15h 5m");
    assert.equal(await panel(page, "Done (0)").count(), 1);
    await page.getByRole("button", { name: "Next week" }).click();
    assert.equal(await title(page).innerText(), "Feb 23 – Mar 1, 2026");
    await page.getByRole("button", { name: "This week" }).click();
    assert.equal(await title(page).innerText(), "Mar 2 – 8, 2026");
    assert.equal(await page.getByRole("button", { name: "This week" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Next week" }).isDisabled(), true);
    await page.locator(".kpi-grid").waitFor();
    assert.equal(await kpi(page, "Time tracked").locator("strong").innerText(), "5h 24m");
    assert.deepEqual(failures, []);
    await close();
  });

  test("the month: one bar per day, every other label under the pointer only, and the month before", async () => {
    const { page, close, failures } = await openReports();
    await page.getByRole("radio", { name: "Month" }).click();
    assert.equal(await title(page).innerText(), "March 2026");
    await page.locator(".kpi-grid").waitFor();
    assert.deepEqual(await dayLabels(page), Array.from({ length: 31 }, (_, i) => String(i + 1)));
    assert.equal(await page.locator(".day-bars.month").count(), 1);
    assert.deepEqual(await kpiTexts(page), [
      ["Done", "2"],
      ["Time tracked", "5h 24m"],
      ["Added", "12"],
      ["Busiest day", "Mar 2", "3h 39m"],
    ]);
    const label = (i) => page.locator(".day-bar").nth(i).locator(".day-bar-label");
    await page.mouse.move(0, 0);
    assert.deepEqual([await label(0).isVisible(), await label(1).isVisible(), await label(2).isVisible()], [false, true, false]);
    await page.locator(".day-bar").nth(0).hover();
    assert.equal(await label(0).isVisible(), true);

    await page.getByRole("button", { name: "Previous month" }).click();
    assert.equal(await title(page).innerText(), "February 2026");
    await page.locator(".kpi-grid").waitFor();
    assert.equal(await page.locator(".day-bar").count(), 28);
    await page.getByRole("button", { name: "This month" }).click();
    assert.equal(await title(page).innerText(), "March 2026");
    // Week again starts at the current week.
    await page.getByRole("radio", { name: "Week" }).click();
    assert.equal(await title(page).innerText(), "Mar 2 – 8, 2026");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("the empty sample plan", () => {
  test("says what shows up where, for the week and for the month", async () => {
    const { page, close, failures } = await openReports("?demo=new");
    await page.locator(".kpi-grid").waitFor();
    for (const kind of ["week", "month"]) {
      if (kind === "month") {
        await page.getByRole("radio", { name: "Month" }).click();
        await page.locator(".kpi-grid").waitFor();
      }
      assert.deepEqual(await kpiTexts(page), [["Done", "0"], ["Time tracked", "0m"], ["Added", "0"], ["Busiest day", "None yet"]]);
      assert.equal(
        await panel(page, "Time by day").locator("p").innerText(),
        `No time tracked in this ${kind}. Start a timer on a task and it shows up here.`,
      );
      assert.equal(await page.locator(".day-bars").count(), 0);
      assert.equal(await panel(page, "Where the time went").locator("p").innerText(), "Nothing tracked yet.");
      const empty = panel(page, "Done (0)").locator(".qlm-empty");
      assert.equal(await empty.locator(".qlm-empty-title").innerText(), "Nothing finished yet");
      assert.equal(await empty.locator(".qlm-empty-description").innerText(), `Tasks you mark done this ${kind} are listed here.`);
      assert.equal(await panel(page, "Still open and overdue").count(), 0);
    }
    await shot(page, "reports-empty-month");
    assert.deepEqual(failures, []);
    await close();
  });
});

describe("inside the desktop window", () => {
  const monday = new Date("2026-03-01T23:00:00Z").getTime() / 1000;
  const report = {
    from: monday,
    to: monday + 7 * 86400,
    done: [taskRecord(7, { title: "Send the plans", project: "Hillside", status: "done", completed_at: monday + 3600 })],
    added: 3,
    spans: [{ task_id: 7, title: "Send the plans", project: "Hillside", start: monday + 9 * 3600, end: monday + 10.5 * 3600 }],
    overdue: [],
  };
  const markdown = [
    "# Week of Mar 2 – 8, 2026",
    "",
    "**Done:** 1 · **Time tracked:** 1h 30m · **Added:** 3",
    "",
    "## Time by project",
    "",
    "- Hillside: 1h 30m",
    "",
    "## Done",
    "",
    "### Hillside",
    "",
    "- Send the plans (1h 30m)",
    "",
  ].join("\n");

  async function desktop(answers) {
    const opened = await openReports("", { bridge: { plan_report: () => report, ...answers } });
    await opened.page.locator(".kpi-grid").waitFor();
    return opened;
  }

  test("asks for the week from Monday's local midnight to the next", async () => {
    const { close, bridge } = await desktop({});
    assert.deepEqual(bridge.calls("plan_report"), [{ from: monday, to: monday + 7 * 86400 }]);
    await close();
  });

  test("Save as file offers the default name and writes the Markdown where the user chose", async () => {
    const path = "/home/sam/Reports/week.md";
    const { page, close, bridge } = await desktop({ "dialog.save": () => path, save_text_file: () => null });
    await page.getByRole("button", { name: "Save as file" }).click();
    await toast(page).filter({ hasText: "Report saved" }).waitFor();
    assert.deepEqual(await toastTexts(page), ["Report saved", path]);
    assert.deepEqual(bridge.calls("dialog.save"), [
      { options: { defaultPath: "Report 2026-03-02.md", filters: [{ name: "Markdown", extensions: ["md"] }] } },
    ]);
    assert.deepEqual(bridge.calls("save_text_file"), [{ path, contents: markdown }]);
    await close();
  });

  // The file is named after the period's first local day, in a zone ahead of UTC (whose local
  // midnight is the day before in UTC), far ahead of it, and behind it. Wednesday 4 March 10:00 in
  // Berlin is already the evening in Auckland and still the night before in Los Angeles.
  for (const [timeZone, week, month] of [
    ["Europe/Berlin", "Report 2026-03-02.md", "Report 2026-03-01.md"],
    ["Pacific/Auckland", "Report 2026-03-02.md", "Report 2026-03-01.md"],
    ["America/Los_Angeles", "Report 2026-03-02.md", "Report 2026-03-01.md"],
  ]) {
    test(`in ${timeZone} the week and the month are offered under their first local day`, async () => {
      const { page, close, bridge } = await openReports("", {
        timeZone,
        bridge: { plan_report: () => report, "dialog.save": () => null },
      });
      await page.locator(".kpi-grid").waitFor();
      await page.getByRole("button", { name: "Save as file" }).click();
      await until("the week's dialog", () => bridge.calls("dialog.save").length === 1);
      await page.getByRole("radio", { name: "Month" }).click();
      await page.locator(".kpi-grid").waitFor();
      await page.getByRole("button", { name: "Save as file" }).click();
      await until("the month's dialog", () => bridge.calls("dialog.save").length === 2);
      assert.deepEqual(
        bridge.calls("dialog.save").map((call) => call.options.defaultPath),
        [week, month],
      );
      await close();
    });
  }

  test("a cancelled dialog writes nothing and says nothing", async () => {
    const { page, close, bridge } = await desktop({ "dialog.save": () => null, save_text_file: () => null });
    await page.getByRole("button", { name: "Save as file" }).click();
    await until("the dialog", () => bridge.calls("dialog.save").length === 1);
    await bridge.answered();
    assert.deepEqual(bridge.calls("save_text_file"), []);
    assert.equal(await toast(page).count(), 0);
    await close();
  });

  test("failures: a refused write, a refused clipboard, an unreadable report", async () => {
    const { page, close } = await desktop({
      "dialog.save": () => "/gone/week.md",
      save_text_file: () => {
        throw "Couldn't save the file: No such file or directory (os error 2)";
      },
    });
    await page.getByRole("button", { name: "Save as file" }).click();
    await toast(page).filter({ hasText: "Couldn't save the report" }).waitFor();
    assert.deepEqual(await toastTexts(page), ["Couldn't save the report", "Couldn't save the file: No such file or directory (os error 2)"]);

    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException("Denied", "NotAllowedError"));
    });
    await page.getByRole("button", { name: "Copy" }).click();
    await toast(page).filter({ hasText: "Couldn't copy the report" }).waitFor();
    assert.equal(await toast(page).filter({ hasText: "Couldn't copy the report" }).locator(".qlm-toast-description").count(), 0);
    await close();

    const refused = await openReports("", {
      bridge: {
        plan_report: () => {
          throw "database disk image is malformed";
        },
      },
    });
    await toast(refused.page).waitFor();
    assert.deepEqual(await toastTexts(refused.page), ["Couldn't build the report", "database disk image is malformed"]);
    assert.equal(await refused.page.getByRole("status", { name: "Building the report" }).isVisible(), true);
    assert.equal(await refused.page.getByRole("button", { name: "Save as file" }).isDisabled(), true);
    assert.equal(await refused.page.getByRole("button", { name: "Copy" }).isDisabled(), true);
    await refused.close();
  });
});

describe("how Reports look", () => {
  // The days whose tip, under the pointer, reaches past an edge of the window.
  async function tipsOutside(page) {
    const bars = page.locator(".day-bar");
    const outside = [];
    for (let i = 0; i < (await bars.count()); i++) {
      await bars.nth(i).hover();
      const box = await bars.nth(i).locator(".day-bar-tip").boundingBox();
      if (box.x < 0 || box.x + box.width > page.viewportSize().width) outside.push(i + 1);
    }
    await page.mouse.move(0, 0);
    return outside;
  }

  test("at the narrowest window every day's tip stays inside it, in the week and in the month", async () => {
    const { page, close } = await openReports("?demo", { width: 860 });
    await page.locator(".kpi-grid").waitFor();
    assert.deepEqual(await tipsOutside(page), []);
    await page.getByRole("radio", { name: "Month" }).click();
    await page.locator(".day-bars.month").waitFor();
    assert.deepEqual(await tipsOutside(page), []);
    await close();
  });

  for (const width of [1200, 860]) {
    for (const colorScheme of ["light", "dark"]) {
      test(`week and month at ${width} px, ${colorScheme}`, async () => {
        const { page, close } = await openReports("?demo", { width, colorScheme, at: WEDNESDAY_10 });
        await page.locator(".kpi-grid").waitFor();
        await shot(page, `reports-week-${width}-${colorScheme}`, { fullPage: true });
        assert.deepEqual(await spills(page, ".reports"), []);
        await page.getByRole("radio", { name: "Month" }).click();
        await page.locator(".day-bars.month").waitFor();
        await shot(page, `reports-month-${width}-${colorScheme}`, { fullPage: true });
        assert.deepEqual(await spills(page, ".reports"), []);
        await page.locator(".day-bar").nth(2).hover();
        await shot(page, `reports-month-${width}-${colorScheme}-tip`);
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
        await close();
      });
    }
  }
});
