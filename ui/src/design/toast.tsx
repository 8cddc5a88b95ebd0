import { Toast } from "@base-ui/react/toast";
import { useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { CloseIcon } from "./icons";
import { keepToastsPlaced } from "./toastPlace";
import { keepToastsInTabOrder } from "./toastsTab";

export type ToastTone = "neutral" | "success" | "warning" | "danger" | "info";

export interface ToastAction {
  label: ReactNode;
  onClick: () => void;
}

export interface ToastOptions {
  title: ReactNode;
  description?: ReactNode;
  tone?: ToastTone;
  /** Milliseconds; 0 keeps the toast until it is closed; absent takes the provider's default. */
  timeout?: number;
  action?: ToastAction;
}

/** How many toasts show at once, and how long one without its own timeout stays. */
export const TOAST_LIMIT = 3;
export const TOAST_TIMEOUT_MS = 5000;

// One queue for the whole page: it outlives the view that added a toast.
const manager = Toast.createToastManager();
type Queued = Parameters<typeof manager.add>[0] & { id: string };

// The widget library's manager reaches only a provider that has already subscribed, which happens in
// the provider's mount effect, after its children's. A toast added before that (say from a child's
// own mount effect) is held here and handed over once the provider listens, instead of being lost.
let listening = 0;
let held: Queued[] = [];
let serial = 0;

export const toast = {
  add({ title, description, tone = "neutral", timeout, action }: ToastOptions): string {
    const entry: Queued = {
      id: `qlm-toast-${++serial}`,
      title,
      description,
      type: tone,
      ...(timeout === undefined ? {} : { timeout }),
      ...(action ? { actionProps: { children: action.label, onClick: action.onClick } } : {}),
    };
    if (listening > 0) manager.add(entry);
    else held.push(entry);
    return entry.id;
  },
  close(id: string): void {
    const waiting = held.length;
    held = held.filter((entry) => entry.id !== id);
    if (held.length === waiting) manager.close(id);
  },
  /**
   * Tells of `work` while it runs: the toast leaves once the work has ended, or after its time,
   * whichever comes first. While a dialog over the toasts tells of the work under way instead (see
   * tellWorkInDialog), it shows none. Resolves or rejects as the work does.
   */
  during<T>(work: Promise<T>, options: ToastOptions): Promise<T> {
    const entry: Work = { title: options.title, shown: inDialog ? null : toast.add(options) };
    works = [...works, entry];
    tellWorks();
    const ended = () => {
      if (entry.shown) toast.close(entry.shown);
      works = works.filter((other) => other !== entry);
      tellWorks();
    };
    work.then(ended, ended);
    return work;
  },
};

// Work under way that a toast tells of: one left standing after its work has ended tells what is
// no longer so, and one under a dialog that covers the toasts tells nobody.
interface Work {
  title: ReactNode;
  /** Its toast, while it stands. */
  shown: string | null;
}
let works: readonly Work[] = [];
let inDialog = false;
const worksHeard = new Set<() => void>();
const tellWorks = () => worksHeard.forEach((heard) => heard());
const hearWorks = (heard: () => void) => {
  worksHeard.add(heard);
  return () => void worksHeard.delete(heard);
};

/**
 * Whether a dialog over the toasts tells of the work under way (see useWorkUnderWay): from the
 * moment it is, the toasts of that work leave and new work shows none. Said as the dialog's state
 * changes, not once it is drawn: work can begin before then.
 */
export function tellWorkInDialog(told: boolean) {
  inDialog = told;
  if (!told) return;
  for (const work of works) {
    if (work.shown) toast.close(work.shown);
    work.shown = null;
  }
}

/** The title of the latest work under way, for the dialog that tells of it. */
export function useWorkUnderWay(): ReactNode | undefined {
  return useSyncExternalStore(hearWorks, () => works).at(-1)?.title;
}

// Every toast is told to assistive technology by itself, from inside the toasts' live region, which
// an overlay's hold leaves alone (the widget library's keeps live regions out, the page's keeps the
// toasts out). The library's own way with an urgent toast hid it, with its Dismiss button that still
// took focus, and announced a copy from outside the region, which an overlay opened meanwhile hid
// too. A danger toast is an alert of its own, told at once; the rest are told as the region takes
// them. Dismiss shows on every toast, so it is never hidden (the library hides it until the toasts
// are hovered or focused).
const ALERT = { role: "alert", "aria-modal": undefined } as const;

function ToastList() {
  const { toasts } = Toast.useToastManager();
  return toasts.map((entry) => (
    <Toast.Root
      key={entry.id}
      toast={entry}
      className="qlm-toast"
      data-tone={entry.type}
      swipeDirection="right"
      {...(entry.type === "danger" ? ALERT : {})}
    >
      <Toast.Content className="qlm-toast-content">
        <Toast.Title className="qlm-toast-title" />
        <Toast.Description className="qlm-toast-description" />
        {entry.actionProps && <Toast.Action className="qlm-toast-action" />}
      </Toast.Content>
      <Toast.Close className="qlm-overlay-close" aria-label="Dismiss" aria-hidden={false}>
        <CloseIcon />
      </Toast.Close>
    </Toast.Root>
  ));
}

// The toasts' place, and their place in the tab order (see toastPlace and toastsTab).
function useToastsKeptInPage(viewport: HTMLElement | null) {
  useEffect(() => {
    if (!viewport) return undefined;
    const unplace = keepToastsPlaced(viewport);
    const untab = keepToastsInTabOrder(viewport);
    return () => {
      unplace();
      untab();
    };
  }, [viewport]);
}

export function ToastProvider({ children }: { children?: ReactNode }) {
  const [viewport, viewportRef] = useState<HTMLElement | null>(null);
  useToastsKeptInPage(viewport);
  // Runs after the library's provider has subscribed (a parent's effects follow its children's).
  useEffect(() => {
    listening += 1;
    const waiting = held;
    held = [];
    for (const entry of waiting) manager.add(entry);
    return () => {
      listening -= 1;
    };
  }, []);
  return (
    <Toast.Provider toastManager={manager} limit={TOAST_LIMIT} timeout={TOAST_TIMEOUT_MS}>
      {children}
      <Toast.Portal>
        <Toast.Viewport ref={viewportRef} className="qlm-toast-viewport">
          <ToastList />
        </Toast.Viewport>
      </Toast.Portal>
    </Toast.Provider>
  );
}
