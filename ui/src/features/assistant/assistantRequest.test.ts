// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Task } from "../../types";
import { taskRecord } from "../../../test/taskRecord.mjs";
import { assistantNow, buildAssistantRequest } from "./assistantRequest";

const local = (y: number, m: number, d: number, h = 0, mi = 0) => new Date(y, m - 1, d, h, mi);
const seconds = (date: Date) => date.getTime() / 1000;

describe("assistantNow", () => {
  it.each<[string, Date, string]>([
    ["an afternoon", local(2025, 3, 4, 14, 5), "2025-03-04T14:05 (Tuesday)"],
    ["midnight, single-digit month and day", local(2026, 1, 1, 0, 0), "2026-01-01T00:00 (Thursday)"],
    ["the last minute of a day", local(2025, 12, 31, 23, 59), "2025-12-31T23:59 (Wednesday)"],
    ["the hour after the spring clock change", local(2025, 3, 30, 3, 0), "2025-03-30T03:00 (Sunday)"],
    ["the repeated autumn hour", new Date(Date.UTC(2025, 9, 26, 1, 30)), "2025-10-26T02:30 (Sunday)"],
  ])("writes %s as local time with the English weekday", (_name, at, expected) => {
    expect(assistantNow(at)).toBe(expected);
  });
});

describe("buildAssistantRequest", () => {
  const now = local(2025, 3, 5, 10);

  it("sends the message as typed, the open tasks in list order and only their summary keys", () => {
    const tasks: Task[] = [
      taskRecord(7, {
        title: "Call the bank",
        status: "waiting",
        priority: "high",
        bucket: "this_week",
        project: "Home",
        // 00:30 local on 6 March is still 5 March in UTC.
        due_at: seconds(local(2025, 3, 6, 0, 30)),
        notes: "ask about the fee",
        estimate_minutes: 30,
        tracked_seconds: 600,
        remind_at: 1,
      }),
      taskRecord(3, { title: "Done already", status: "done", project: "Office" }),
      taskRecord(5, { title: "No due date" }),
    ];
    const request = buildAssistantRequest("  move the bank call\n", tasks, now);
    expect(JSON.stringify(request)).toBe(
      JSON.stringify({
        message: "  move the bank call\n",
        now: "2025-03-05T10:00 (Wednesday)",
        tasks: [
          { id: 7, title: "Call the bank", status: "waiting", priority: "high", bucket: "this_week", project: "Home", due_date: "2025-03-06" },
          { id: 5, title: "No due date", status: "todo", priority: "normal", bucket: "today", project: "", due_date: null },
        ],
        projects: ["Home", "Office"],
      }),
    );
  });

  it("keeps the first 150 open tasks, and the first 60 projects over the whole list, done tasks included", () => {
    const done = Array.from({ length: 10 }, (_, i) => taskRecord(1000 + i, { status: "done", project: `Done ${i}` }));
    const open = Array.from({ length: 200 }, (_, i) =>
      taskRecord(i + 1, { project: i % 4 === 0 ? "" : `Open ${Math.floor(i / 2)}` }),
    );
    const request = buildAssistantRequest("Plan my day", [...done, ...open], now);

    expect(request.tasks.map((t) => t.id)).toEqual(open.slice(0, 150).map((t) => t.id));
    expect(request.projects).toHaveLength(60);
    expect(request.projects.slice(0, 12)).toEqual([
      ...done.map((t) => t.project),
      "Open 0",
      "Open 1",
    ]);
    // Names repeat in pairs and every fourth task has none: the 60th distinct name is "Open 49".
    expect(request.projects.at(-1)).toBe("Open 49");
    expect(request.projects).not.toContain("Open 50");
  });
});
