// What stands over the page: the open overlays (dialogs and sheets) and, above them, the toasts,
// which belong to neither the page nor an overlay.

/** The open overlays' own elements (toasts are not overlays: they hold nothing behind them). */
export const overlaySelector = ".qlm-dialog, .qlm-sheet";

/** Where the toasts stand: above the page and any overlay. */
export const toastsSelector = ".qlm-toast-viewport";
