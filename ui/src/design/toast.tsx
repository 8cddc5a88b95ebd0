import { Toast } from "@base-ui/react/toast";
import type { ReactNode } from "react";
import { CloseIcon } from "./icons";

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

export const toast = {
  add({ title, description, tone = "neutral", timeout, action }: ToastOptions): string {
    return manager.add({
      title,
      description,
      type: tone,
      // Danger toasts are announced at once to assistive technology.
      priority: tone === "danger" ? "high" : "low",
      ...(timeout === undefined ? {} : { timeout }),
      ...(action ? { actionProps: { children: action.label, onClick: action.onClick } } : {}),
    });
  },
  close(id: string): void {
    manager.close(id);
  },
};

function ToastList() {
  const { toasts } = Toast.useToastManager();
  return toasts.map((entry) => (
    <Toast.Root key={entry.id} toast={entry} className="qlm-toast" data-tone={entry.type} swipeDirection="right">
      <Toast.Content className="qlm-toast-content">
        <Toast.Title className="qlm-toast-title" />
        <Toast.Description className="qlm-toast-description" />
        {entry.actionProps && <Toast.Action className="qlm-toast-action" />}
      </Toast.Content>
      <Toast.Close className="qlm-overlay-close" aria-label="Dismiss">
        <CloseIcon />
      </Toast.Close>
    </Toast.Root>
  ));
}

export function ToastProvider({ children }: { children?: ReactNode }) {
  return (
    <Toast.Provider toastManager={manager} limit={TOAST_LIMIT} timeout={TOAST_TIMEOUT_MS}>
      {children}
      <Toast.Portal>
        <Toast.Viewport className="qlm-toast-viewport">
          <ToastList />
        </Toast.Viewport>
      </Toast.Portal>
    </Toast.Provider>
  );
}
