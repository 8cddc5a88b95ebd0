import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { tellWorkInDialog, toast, ToastProvider, useWorkUnderWay } from "../../src/design";

function shown() {
  return [...document.querySelectorAll<HTMLElement>(".qlm-toast")].filter((t) => !t.hasAttribute("data-limited"));
}
function titles(toasts: HTMLElement[]) {
  return toasts.map((t) => t.querySelector(".qlm-toast-title")?.textContent);
}
async function flush(ms = 0) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

describe("toast queue", () => {
  const ids: string[] = [];
  const add = (options: Parameters<typeof toast.add>[0]) => {
    let id = "";
    act(() => {
      id = toast.add(options);
    });
    ids.push(id);
    return id;
  };

  beforeEach(() => {
    vi.useFakeTimers();
    render(<ToastProvider />);
  });

  afterEach(async () => {
    // The queue lives for the whole page: empty it between cases.
    act(() => ids.splice(0).forEach((id) => toast.close(id)));
    await flush(1000);
    vi.useRealTimers();
  });

  it("renders a toast's parts with its tone, and the action only when given", () => {
    const onClick = vi.fn();
    add({ title: "Saved", description: "All good", tone: "success", action: { label: "Undo", onClick } });
    add({ title: "Plain" });
    const [plain, saved] = shown();
    expect(plain.closest(".qlm-toast-viewport")).not.toBeNull();
    expect(saved).toHaveAttribute("data-tone", "success");
    expect(plain).toHaveAttribute("data-tone", "neutral");
    const content = saved.querySelector(".qlm-toast-content")!;
    expect(content.querySelector(".qlm-toast-title")).toHaveTextContent("Saved");
    expect(content.querySelector(".qlm-toast-description")).toHaveTextContent("All good");
    expect(content.querySelector(".qlm-toast-action")).toHaveTextContent("Undo");
    expect(plain.querySelector(".qlm-toast-action")).toBeNull();
    const dismiss = plain.querySelector(".qlm-overlay-close")!;
    expect(dismiss.tagName).toBe("BUTTON");
    expect(dismiss).toHaveAttribute("aria-label", "Dismiss");

    act(() => fireEvent.click(content.querySelector(".qlm-toast-action")!));
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["danger", "alert"],
    ["warning", "dialog"],
    ["neutral", "dialog"],
  ] as const)("a %s toast has the role %s and is told as itself: neither it nor its Dismiss hidden, no copy elsewhere", (tone, role) => {
    add({ title: `t-${tone}`, tone });
    const [added] = shown();
    expect(added).toHaveAttribute("role", role);
    expect(added.closest("[aria-hidden=true]")).toBeNull();
    expect(added.querySelector(".qlm-overlay-close")).not.toHaveAttribute("aria-hidden", "true");
    expect(document.querySelectorAll("[role=alert]")).toHaveLength(role === "alert" ? 1 : 0);
  });

  it("shows the three newest and holds older ones back until newer ones leave", async () => {
    for (const title of ["one", "two", "three"]) add({ title, timeout: 0 });
    expect(titles(shown())).toEqual(["three", "two", "one"]);
    const four = add({ title: "four", timeout: 0 });
    expect(titles(shown())).toEqual(["four", "three", "two"]);
    const held = [...document.querySelectorAll(".qlm-toast[data-limited]")];
    expect(titles(held as HTMLElement[])).toEqual(["one"]);

    act(() => toast.close(four));
    await flush(1000);
    expect(titles(shown())).toEqual(["three", "two", "one"]);
  });

  it("leaves after the default 5000 ms unless given its own timeout; 0 stays until closed", async () => {
    add({ title: "default" });
    add({ title: "short", timeout: 1000 });
    const sticky = add({ title: "sticky", timeout: 0 });
    await flush(999);
    expect(titles(shown())).toEqual(["sticky", "short", "default"]);
    await flush(1001);
    expect(titles(shown())).toEqual(["sticky", "default"]);
    await flush(3000);
    expect(titles(shown())).toEqual(["sticky"]);
    await flush(60_000);
    expect(titles(shown())).toEqual(["sticky"]);
    act(() => toast.close(sticky));
    await flush(1000);
    expect(shown()).toHaveLength(0);
  });

  it("times a held-back toast from when it was added", async () => {
    add({ title: "held", timeout: 2000 });
    for (const title of ["a", "b", "c"]) add({ title, timeout: 0 });
    expect(titles(shown())).not.toContain("held");
    await flush(2100);
    expect(screen.queryByText("held")).toBeNull();
  });

  it("outlives the view that added it", async () => {
    function View() {
      return null;
    }
    const view = render(<View />);
    add({ title: "from a view", timeout: 0 });
    view.unmount();
    await flush(100);
    expect(titles(shown())).toEqual(["from a view"]);
  });
});

describe("toasts added before the provider listens", () => {
  function AddsAtMount({ title }: { title: string }) {
    useEffect(() => {
      toast.add({ title, timeout: 0 });
    }, [title]);
    return null;
  }

  it.each([
    ["from a child's mount effect", () => render(<ToastProvider><AddsAtMount title="early" /></ToastProvider>)],
    [
      "before the provider is mounted at all",
      () => {
        toast.add({ title: "early", timeout: 0 });
        return render(<ToastProvider />);
      },
    ],
  ])("are shown once it does: %s", async (_name, mount) => {
    let view!: ReturnType<typeof render>;
    await act(async () => {
      view = mount();
    });
    const shownToast = screen.getByText("early").closest(".qlm-toast");
    expect(shownToast).not.toBeNull();
    expect(shownToast).not.toHaveAttribute("data-limited");
    view.unmount();
  });

  it("can be closed while still held", async () => {
    const id = toast.add({ title: "withdrawn", timeout: 0 });
    toast.close(id);
    await act(async () => {
      render(<ToastProvider />);
    });
    expect(screen.queryByText("withdrawn")).toBeNull();
  });
});

describe("a toast that tells of work under way", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    render(<ToastProvider />);
  });
  afterEach(async () => {
    await flush(6000);
    vi.useRealTimers();
  });

  /** Work that ends when the case says: with a failure, or not. */
  function work() {
    let end!: (failed: boolean) => void;
    const running = new Promise<void>((resolve, reject) => (end = (failed) => (failed ? reject(new Error("failed")) : resolve())));
    return { running, end };
  }

  it.each([
    ["ends", false],
    ["fails", true],
  ])("leaves once its work %s, before its time is up", async (_name, failed) => {
    const { running, end } = work();
    let told!: Promise<void>;
    act(() => {
      told = toast.during(running, { title: "Downloading the update…" });
    });
    const settled = told.then(
      () => "ended",
      () => "failed",
    );
    await flush(1000);
    expect(titles(shown())).toEqual(["Downloading the update…"]);
    end(failed);
    await expect(settled).resolves.toBe(failed ? "failed" : "ended");
    await flush(1000);
    expect(shown()).toHaveLength(0);
  });

  it("still leaves after its time while the work goes on", async () => {
    const { running, end } = work();
    act(() => void toast.during(running, { title: "Slow" }));
    await flush(5500);
    expect(shown()).toHaveLength(0);
    end(false);
  });

  // A dialog that stands over the toasts: it says what the work under way is, or its own words.
  function Covering() {
    const work = useWorkUnderWay();
    return <p data-testid="dialog-line">{work ?? "This window closes once the new one is open."}</p>;
  }

  it("is told by a dialog over the toasts instead, whether it began before the dialog or while it stands", async () => {
    const line = () => screen.getByTestId("dialog-line");
    const first = work();
    act(() => void toast.during(first.running, { title: "Downloading the update…" }));
    render(<Covering />);
    expect(titles(shown())).toEqual(["Downloading the update…"]);

    act(() => tellWorkInDialog(true));
    await flush(1000);
    expect(shown()).toHaveLength(0);
    expect(line()).toHaveTextContent("Downloading the update…");

    const second = work();
    act(() => void toast.during(second.running, { title: "Installing" }));
    await flush(100);
    expect(shown()).toHaveLength(0);
    expect(line()).toHaveTextContent("Installing");

    await act(async () => second.end(false));
    expect(line()).toHaveTextContent("Downloading the update…");
    await act(async () => first.end(false));
    expect(line()).toHaveTextContent("This window closes once the new one is open.");

    // Once the dialog has gone, work is told by its toast again.
    act(() => tellWorkInDialog(false));
    const third = work();
    act(() => void toast.during(third.running, { title: "Again" }));
    expect(titles(shown())).toEqual(["Again"]);
    third.end(false);
  });
});
