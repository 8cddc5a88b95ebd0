import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import {
  Button,
  Checkbox,
  Chip,
  Dialog,
  EmptyState,
  Field,
  IconButton,
  SegmentedControl,
  Select,
  Sheet,
  Spinner,
  Switch,
  TextArea,
} from "../../src/design";
import { Panel, setFocusReturn } from "../../src/design";

describe("Spinner", () => {
  it.each([
    ["labelled", { label: "Opening Quillmark" }, "status", "Opening Quillmark"],
    ["default label", {}, "status", "Loading"],
  ])("%s spinner is a status named by its label", (_name, props, role, name) => {
    render(<Spinner {...props} />);
    const spinner = screen.getByRole(role, { name });
    expect(spinner).toHaveClass("qlm-spinner");
    expect(spinner).toHaveAttribute("data-size", "md");
  });

  it("is hidden from assistive technology with an empty label", () => {
    const { container } = render(<Spinner label="" size="lg" />);
    const spinner = container.querySelector(".qlm-spinner")!;
    expect(spinner).toHaveAttribute("aria-hidden", "true");
    expect(spinner).toHaveAttribute("data-size", "lg");
    expect(spinner).not.toHaveAttribute("role");
  });
});

describe("Button", () => {
  it.each([
    [{}, { "data-variant": "primary", "data-size": "md" }, ["data-block", "aria-busy"]],
    [{ variant: "danger", size: "sm", block: true } as const, { "data-variant": "danger", "data-size": "sm", "data-block": "" }, []],
    [{ variant: "ghost", size: "lg" } as const, { "data-variant": "ghost", "data-size": "lg" }, ["data-block"]],
  ])("marks %o with its state attributes", (props, present, absent) => {
    render(
      <Button {...props} className="extra">
        Save
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Save" });
    expect(button.tagName).toBe("BUTTON");
    expect(button).toHaveClass("qlm-button", "extra");
    for (const [name, value] of Object.entries(present)) expect(button).toHaveAttribute(name, value);
    for (const name of absent) expect(button).not.toHaveAttribute(name);
  });

  it("while loading refuses clicks, keeps focus, reports busy and shows a spinner instead of its icon", async () => {
    const onClick = vi.fn();
    render(
      <Button loading icon={<svg data-testid="icon" />} onClick={onClick}>
        Import
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Import" });
    expect(button).toHaveAttribute("aria-busy", "true");
    expect(button).toHaveAttribute("data-disabled");
    expect(screen.queryByTestId("icon")).toBeNull();
    const spinner = button.querySelector(".qlm-spinner");
    expect(spinner).toHaveAttribute("data-size", "sm");
    expect(spinner).toHaveAttribute("aria-hidden", "true");

    await userEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    button.focus();
    expect(button).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    expect(onClick).not.toHaveBeenCalled();
  });

  it("a disabled button is not focusable and not clickable; an enabled one shows its icon and clicks", async () => {
    const onClick = vi.fn();
    render(
      <>
        <Button disabled onClick={onClick}>
          Off
        </Button>
        <Button icon={<svg data-testid="icon" />} onClick={onClick}>
          On
        </Button>
      </>,
    );
    const off = screen.getByRole("button", { name: "Off" });
    expect(off).toBeDisabled();
    await userEvent.click(off);
    expect(onClick).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "On" }));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("icon")).toBeInTheDocument();
  });

  it("passes its element reference on", () => {
    const ref = { current: null as HTMLButtonElement | null };
    render(<Button ref={ref}>Ref</Button>);
    expect(ref.current).toBe(screen.getByRole("button", { name: "Ref" }));
  });

  it("IconButton is named and titled by its label and shows only the icon", () => {
    render(<IconButton label="Dark mode" icon={<svg data-testid="moon" />} />);
    const button = screen.getByRole("button", { name: "Dark mode" });
    expect(button).toHaveAttribute("title", "Dark mode");
    expect(button).toHaveAttribute("data-icon-only");
    expect(button).toHaveAttribute("data-variant", "ghost");
    expect(button.textContent).toBe("");
    expect(within(button).getByTestId("moon")).toBeInTheDocument();
  });
});

describe("Field, TextArea", () => {
  it("labels the input, passes typed text on, and shows description without error", async () => {
    const onValueChange = vi.fn();
    const { container } = render(<Field label="Title" description="Short is fine" onValueChange={onValueChange} />);
    const input = screen.getByRole("textbox", { name: "Title" });
    expect(input).toHaveClass("qlm-input");
    expect(container.querySelector(".qlm-field")).not.toHaveAttribute("data-invalid");
    expect(container.querySelector(".qlm-field-description")).toHaveTextContent("Short is fine");
    expect(container.querySelector(".qlm-field-error")).toBeNull();
    await userEvent.type(input, "ab");
    expect(onValueChange).toHaveBeenLastCalledWith("ab");
  });

  it("is invalid exactly when an error is given, and shows it although the input itself is valid", () => {
    const { container } = render(<Field label="Title" error="Give the task a name." defaultValue="ok" />);
    expect(container.querySelector(".qlm-field")).toHaveAttribute("data-invalid");
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveAttribute("data-invalid");
    expect(container.querySelector(".qlm-field-error")).toHaveTextContent("Give the task a name.");
  });

  it("TextArea is a native multi-line element with its rows", () => {
    render(<TextArea label="Notes" />);
    const area = screen.getByRole("textbox", { name: "Notes" });
    expect(area.tagName).toBe("TEXTAREA");
    expect(area).toHaveClass("qlm-input", "qlm-textarea");
    expect(area).toHaveAttribute("rows", "4");
  });
});

describe("Select", () => {
  const options = [
    { value: "low", label: "Low" },
    { value: "high", label: "High" },
    { value: "off", label: "Off", disabled: true },
  ];

  // The list opens in the animation frame after the press, once focus is on the trigger: the case
  // waits for it, as a user waits for the list to show before choosing.
  const openList = async (trigger: Element) => {
    await userEvent.click(trigger);
    return screen.findByRole("listbox");
  };

  it("shows the placeholder until something is chosen, then reports the chosen value", async () => {
    const onValueChange = vi.fn();
    const { container } = render(<Select label="Priority" options={options} onValueChange={onValueChange} />);
    const value = container.querySelector(".qlm-select-value")!;
    expect(value).toHaveTextContent("Choose…");
    expect(value).toHaveAttribute("data-placeholder");
    const trigger = container.querySelector(".qlm-select-trigger")!;
    expect(trigger).toHaveClass("qlm-input");
    expect(trigger.querySelector(".qlm-select-icon svg")).toBeInTheDocument();

    const popup = await openList(trigger);
    expect(popup).toHaveClass("qlm-popup", "qlm-select-popup");
    expect(popup.closest(".qlm-positioner")).not.toBeNull();
    const items = popup.querySelectorAll(".qlm-option");
    expect(items).toHaveLength(3);
    expect(items[2]).toHaveAttribute("data-disabled");
    await userEvent.click(screen.getByRole("option", { name: "High" }));
    expect(onValueChange).toHaveBeenCalledWith("high");
    expect(value).toHaveTextContent("High");
    expect(value).not.toHaveAttribute("data-placeholder");
  });

  it("marks the chosen option with the check", async () => {
    const { container } = render(<Select label="Priority" options={options} value="low" />);
    expect(container.querySelector(".qlm-select-value")).toHaveTextContent("Low");
    const list = await openList(container.querySelector(".qlm-select-trigger")!);
    const chosen = within(list).getByRole("option", { name: "Low" });
    expect(chosen).toHaveAttribute("data-selected");
    expect(chosen.querySelector(".qlm-option-check")).not.toBeNull();
    expect(within(list).getByRole("option", { name: "High" }).querySelector(".qlm-option-check")).toBeNull();
  });
});

describe("Checkbox and Switch", () => {
  it("keeps the check indicator only while checked", async () => {
    const onCheckedChange = vi.fn();
    const { container } = render(<Checkbox label="Active" description="Runs on its days" onCheckedChange={onCheckedChange} />);
    const box = screen.getByRole("checkbox", { name: "Active" });
    expect(box).toHaveClass("qlm-checkbox");
    expect(box).toHaveAttribute("data-unchecked");
    expect(container.querySelector(".qlm-checkbox-indicator")).toBeNull();
    expect(box).toHaveAccessibleDescription("Runs on its days");

    await userEvent.click(box);
    expect(onCheckedChange).toHaveBeenCalledWith(true, expect.anything());
    expect(box).toHaveAttribute("data-checked");
    expect(container.querySelector(".qlm-checkbox-indicator path")).toHaveAttribute("d", "M20 6 9 17l-5-5");
  });

  it("shows the minus mark when indeterminate and marks a disabled row", () => {
    const { container } = render(<Checkbox label="Some" indeterminate disabled />);
    expect(container.querySelector(".qlm-choice")).toHaveAttribute("data-disabled");
    expect(screen.getByRole("checkbox")).toHaveAttribute("data-indeterminate");
    expect(container.querySelector(".qlm-checkbox-indicator path")).toHaveAttribute("d", "M5 12h14");
  });

  it("Switch puts its text first and the switch with its thumb after it", async () => {
    const { container } = render(<Switch label="Reminders" />);
    const row = container.querySelector(".qlm-choice.qlm-choice-switch")!;
    expect(row.firstElementChild).toHaveClass("qlm-choice-text");
    const control = screen.getByRole("switch", { name: "Reminders" });
    expect(row.firstElementChild!.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(control).toHaveClass("qlm-switch");
    expect(control.querySelector(".qlm-switch-thumb")).not.toBeNull();
    expect(control).not.toHaveAccessibleDescription();
    await userEvent.click(control);
    expect(control).toHaveAttribute("data-checked");
  });
});

describe("Dialog and Sheet", () => {
  it("renders the dialog's parts in a portal and closes through the named close button", async () => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open title="New routine" description="Runs on chosen days" size="lg" footer={<Button>Save</Button>} onOpenChange={onOpenChange}>
        <p>Body</p>
      </Dialog>,
    );
    const dialog = screen.getByRole("dialog", { name: "New routine" });
    expect(dialog).toHaveClass("qlm-dialog");
    expect(dialog).toHaveAttribute("data-size", "lg");
    expect(document.querySelector(".qlm-scrim")).not.toBeNull();
    expect(dialog.querySelector(".qlm-overlay-header .qlm-overlay-title")).toHaveTextContent("New routine");
    expect(dialog.querySelector(".qlm-overlay-description")).toHaveTextContent("Runs on chosen days");
    expect(dialog.querySelector(".qlm-overlay-body")).toHaveTextContent("Body");
    expect(dialog.querySelector(".qlm-overlay-footer")).toHaveTextContent("Save");
    await userEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("without a close label has no ✕, and neither Escape nor a press outside closes it", async () => {
    const onOpenChange = vi.fn();
    render(<Dialog open title="Restarting" closeLabel={null} onOpenChange={onOpenChange} />);
    const dialog = screen.getByRole("dialog", { name: "Restarting" });
    expect(within(dialog).queryAllByRole("button")).toEqual([]);
    await userEvent.keyboard("{Escape}");
    await userEvent.click(document.querySelector(".qlm-scrim")!);
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog", { name: "Restarting" })).toBeInTheDocument();
  });

  it("opened from a toast's action gives focus back to it as it closes, not to the page's choice", async () => {
    const toasts = document.createElement("div");
    toasts.className = "qlm-toast-viewport";
    toasts.innerHTML = '<button type="button">Update and restart</button>';
    document.body.append(toasts);
    const action = within(toasts).getByRole("button");
    action.focus();
    const view = (open: boolean) => (
      <>
        <button type="button">On the page</button>
        <Dialog open={open} title="Restarting" closeLabel={null} />
      </>
    );
    const { rerender } = render(view(true));
    const stopReturn = setFocusReturn(() => screen.getByRole("button", { name: "On the page", hidden: true }));
    try {
      const dialog = await screen.findByRole("dialog", { name: "Restarting" });
      await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
      rerender(view(false));
      await waitFor(() => expect(document.activeElement).toBe(action));
    } finally {
      stopReturn();
      toasts.remove();
    }
  });

  it("leaves out the body, description and footer it is not given, and opens from its trigger", async () => {
    render(<Dialog title="Bare" trigger={<Button>Open</Button>} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    const dialog = await screen.findByRole("dialog", { name: "Bare" });
    expect(dialog).toHaveAttribute("data-size", "md");
    for (const part of [".qlm-overlay-description", ".qlm-overlay-body", ".qlm-overlay-footer"]) {
      expect(dialog.querySelector(part)).toBeNull();
    }
  });

  it.each([
    ["bottom", true, "down"],
    ["right", false, "right"],
  ] as const)("a %s sheet marks its side, has a handle: %s, and is swiped away %s", (side, handle, swipe) => {
    render(
      <Sheet open side={side} title="Task" className="task-sheet">
        <p>Body</p>
      </Sheet>,
    );
    const viewport = document.querySelector(".qlm-sheet-viewport")!;
    expect(viewport).toHaveAttribute("data-side", side);
    const sheet = viewport.querySelector(".qlm-sheet")!;
    expect(sheet).toHaveClass("task-sheet");
    expect(sheet).toHaveAttribute("data-side", side);
    expect(sheet).toHaveAttribute("data-swipe-direction", swipe);
    expect(sheet.querySelector(".qlm-sheet-handle") !== null).toBe(handle);
    if (handle) expect(sheet.firstElementChild).toHaveClass("qlm-sheet-handle");
    const content = sheet.querySelector(".qlm-sheet-content")!;
    expect(within(content as HTMLElement).getByRole("button", { name: "Close" })).toHaveClass("qlm-overlay-close");
    expect(document.querySelector(".qlm-scrim")).not.toBeNull();
  });
});

describe("the page behind the overlays", () => {
  // The page's parts as the document holds them: the page, the toasts, and a part inert already.
  function pageParts() {
    const toasts = document.createElement("div");
    toasts.innerHTML = '<div class="qlm-toast-viewport"></div>';
    const asleep = document.createElement("div");
    asleep.setAttribute("inert", "");
    document.body.append(toasts, asleep);
    return { toasts, asleep, remove: () => (toasts.remove(), asleep.remove()) };
  }
  const inert = (el: Element | null) => el?.hasAttribute("inert");

  it("is inert while an overlay is open, and so is an overlay under another; toasts stay", async () => {
    const parts = pageParts();
    const view = (sheet: boolean, dialog: boolean) => (
      <>
        <button type="button">On the page</button>
        <Sheet open={sheet} side="right" title="Task" />
        <Dialog open={dialog} title="New routine" />
      </>
    );
    const { container, rerender, unmount } = render(view(false, false));
    const page = container;
    expect(inert(page)).toBe(false);

    rerender(view(true, false));
    const sheetPart = await waitFor(() => {
      const part = [...document.body.children].find((el) => el.querySelector(".qlm-sheet"));
      expect(part).toBeDefined();
      return part!;
    });
    expect([inert(page), inert(sheetPart), inert(parts.toasts), inert(parts.asleep)]).toEqual([true, false, false, true]);

    rerender(view(true, true));
    await screen.findByRole("dialog", { name: "New routine" });
    expect([inert(page), inert(sheetPart)]).toEqual([true, true]);

    rerender(view(true, false));
    expect([inert(page), inert(sheetPart)]).toEqual([true, false]);
    rerender(view(false, false));
    expect([inert(page), inert(parts.toasts), inert(parts.asleep)]).toEqual([false, false, true]);
    unmount();
    parts.remove();
  });
});

describe("Chip, EmptyState, Panel", () => {
  it.each([
    [{}, "neutral", "soft", false],
    [{ tone: "danger", variant: "outline", dot: true } as const, "danger", "outline", true],
  ])("chip %o", (props, tone, variant, dot) => {
    const { container } = render(<Chip {...props}>Late</Chip>);
    const chip = container.querySelector(".qlm-chip")!;
    expect(chip).toHaveAttribute("data-tone", tone);
    expect(chip).toHaveAttribute("data-variant", variant);
    const dotEl = chip.querySelector(".qlm-chip-dot");
    expect(dotEl !== null).toBe(dot);
    if (dotEl) expect(dotEl).toHaveAttribute("aria-hidden", "true");
  });

  it("empty state shows only the parts it is given", () => {
    const { container, rerender } = render(<EmptyState title="Nothing here" />);
    expect(container.querySelector(".qlm-empty .qlm-empty-title")).toHaveTextContent("Nothing here");
    expect(container.querySelector(".qlm-empty-icon")).toBeNull();
    expect(container.querySelector(".qlm-empty-description")).toBeNull();
    rerender(<EmptyState icon={<svg />} title="Nothing" description="Add one" action={<Button>Add</Button>} />);
    expect(container.querySelector(".qlm-empty-icon")).toHaveAttribute("aria-hidden", "true");
    expect(container.querySelector(".qlm-empty-description")).toHaveTextContent("Add one");
    expect(screen.getByRole("button", { name: "Add" })).toBeInTheDocument();
  });

  it("panel is a card with a heading row and its action at the end", () => {
    const { container } = render(
      <Panel title="Routines" action={<Button>New routine</Button>} className="wide">
        <p>content</p>
      </Panel>,
    );
    const panel = container.firstElementChild!;
    expect(panel).toHaveClass("card", "panel", "wide");
    const head = panel.querySelector(".panel-head")!;
    expect(head.querySelector("h3")).toHaveTextContent("Routines");
    expect(head.lastElementChild).toHaveTextContent("New routine");
    expect(panel.lastElementChild).toHaveTextContent("content");
  });
});

describe("SegmentedControl", () => {
  const options = [
    { value: "a", label: "A", tone: 1 as const },
    { value: "b", label: "B", tone: "neutral" as const },
    { value: "c", label: "C", tone: "accent" as const },
    { value: "d", label: "D" },
  ];

  it("with value null has no checked segment and lays out one equal column per option", () => {
    const { container } = render(<SegmentedControl label="Colour" options={options} value={null} />);
    const list = container.querySelector(".qlm-segmented-list") as HTMLElement;
    expect(list.style.gridTemplateColumns).toBe("repeat(4, minmax(0, 1fr))");
    expect(screen.getAllByRole("radio").filter((r) => r.getAttribute("aria-checked") === "true")).toHaveLength(0);
    expect(screen.getByRole("radiogroup", { name: "Colour" })).toBe(list);
  });

  it("colours segments by tone and reports the chosen value", async () => {
    const onValueChange = vi.fn();
    render(<SegmentedControl label="Colour" hideLabel description="Pick one" options={options} value="b" onValueChange={onValueChange} />);
    const radios = screen.getAllByRole("radio");
    expect(radios.map((r) => r.style.getPropertyValue("--qlm-segment-color"))).toEqual([
      "var(--qlm-data-1)",
      "var(--qlm-data-neutral)",
      "var(--qlm-accent)",
      "",
    ]);
    expect(radios[1]).toHaveAttribute("data-checked");
    expect(screen.getByText("Colour")).toHaveClass("qlm-visually-hidden");
    expect(screen.getByRole("radiogroup")).toHaveAccessibleDescription("Pick one");
    await userEvent.click(radios[0]);
    expect(onValueChange).toHaveBeenCalledWith("a");
  });
});
