import { Dialog as BaseDialog } from "@base-ui/react/dialog";
import { Drawer } from "@base-ui/react/drawer";
import { useLayoutEffect, useState, type ReactElement, type ReactNode } from "react";
import { joinClasses } from "./classes";
import { CloseIcon } from "./icons";
import { focusReturn } from "./focusReturn";
import { overlaySelector, toastsSelector } from "./overPage";
import { usePageInert } from "./pageInert";
import { usePageScrollLock } from "./pageScrollLock";

interface OverlayProps {
  title: ReactNode;
  description?: ReactNode;
  trigger?: ReactElement;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  footer?: ReactNode;
  children?: ReactNode;
  className?: string;
}

const present = (node: ReactNode) => node !== undefined && node !== null && node !== false;

// Focus stays trapped as with a full modal, but the page is held still by our own lock (see
// pageScrollLock), not by the library's, which lays out the whole page, and made inert by our own
// hold (see pageInert).
const MODAL = "trap-focus";

// Whether the overlay is open, whether its opener or its own trigger opened it; the page is locked
// and inert meanwhile (`popupRef` goes on the overlay's own element). On closing, focus goes where
// the page says (see focusReturn): back to the control the user was at, or to the one now in its
// place. An overlay opened from inside another one, or from a toast's action, gives focus back to
// its opener there: the page knows nothing of either.
function useOpenLock(open: boolean | undefined, onOpenChange: ((open: boolean) => void) | undefined, given?: Element | null) {
  const [ownOpen, setOwnOpen] = useState(false);
  const shown = open ?? ownOpen;
  const [wasShown, setWasShown] = useState(shown);
  // Also for an overlay that mounts open (the routine dialog): its opener is known at once.
  const [opener, setOpener] = useState<Element | null>(() => (shown ? (given ?? document.activeElement) : null));
  const [popup, popupRef] = useState<HTMLElement | null>(null);
  if (shown !== wasShown) {
    setWasShown(shown);
    if (shown) setOpener(given ?? document.activeElement);
  }
  usePageScrollLock(shown);
  usePageInert(shown ? popup : null);
  useNoSelectionLeft(shown ? popup : null);
  const changed = (next: boolean) => {
    setOwnOpen(next);
    onOpenChange?.(next);
  };
  const finalFocus = () =>
    focusReturn(opener instanceof HTMLElement && opener.isConnected && opener.closest(`${overlaySelector}, ${toastsSelector}`) ? opener : null);
  return { changed, finalFocus, popupRef };
}

// A caret left in a field of a closed overlay stays in the document where the overlay stood, at
// the end of the body, and WebKit scrolls the page to it a moment later: the page jumped to its
// end when Escape closed a dialog from its text field. The selection goes with the overlay.
function useNoSelectionLeft(popup: HTMLElement | null) {
  useLayoutEffect(() => {
    if (!popup) return undefined;
    return () => {
      const selection = document.getSelection();
      if (selection?.anchorNode && popup.contains(selection.anchorNode)) selection.removeAllRanges();
    };
  }, [popup]);
}

// Header, description, body and footer are the same for dialogs and sheets; only the widget differs.
function OverlayParts({
  parts,
  title,
  description,
  footer,
  children,
  closeLabel = "Close",
}: Pick<OverlayProps, "title" | "description" | "footer" | "children"> & {
  parts: typeof BaseDialog | typeof Drawer;
  /** The name of the header's ✕; null for none. */
  closeLabel?: string | null;
}) {
  const { Title, Close, Description } = parts;
  return (
    <>
      <div className="qlm-overlay-header">
        <Title className="qlm-overlay-title">{title}</Title>
        {closeLabel !== null && (
          <Close className="qlm-overlay-close" aria-label={closeLabel}>
            <CloseIcon />
          </Close>
        )}
      </div>
      {present(description) && <Description className="qlm-overlay-description">{description}</Description>}
      {present(children) && <div className="qlm-overlay-body">{children}</div>}
      {present(footer) && <footer className="qlm-overlay-footer">{footer}</footer>}
    </>
  );
}

export type DialogSize = "sm" | "md" | "lg";

export interface DialogProps extends OverlayProps {
  size?: DialogSize;
  /**
   * Where the user was, when that is not where focus is as the dialog opens (a dialog the page
   * opens by itself after moving focus on): focus goes back there as to an opener.
   */
  opener?: Element | null;
  /**
   * The name of the header's ✕, for a dialog where "Close" would say the wrong thing; null for a
   * dialog the user cannot close, which says what the application is doing and goes once it is
   * done (Escape and a press outside it then do nothing either: `onOpenChange` is not told).
   */
  closeLabel?: string | null;
}

export function Dialog({ title, description, trigger, open, onOpenChange, footer, children, size = "md", className, opener, closeLabel }: DialogProps) {
  const { changed, finalFocus, popupRef } = useOpenLock(open, onOpenChange, opener);
  return (
    <BaseDialog.Root open={open} onOpenChange={closeLabel === null ? undefined : changed} modal={MODAL}>
      {trigger && <BaseDialog.Trigger render={trigger} />}
      <BaseDialog.Portal>
        <BaseDialog.Backdrop className="qlm-scrim" />
        <BaseDialog.Popup
          ref={popupRef}
          className={joinClasses("qlm-dialog", className)}
          data-size={size}
          finalFocus={finalFocus}
        >
          <OverlayParts parts={BaseDialog} title={title} description={description} footer={footer} closeLabel={closeLabel}>
            {children}
          </OverlayParts>
        </BaseDialog.Popup>
      </BaseDialog.Portal>
    </BaseDialog.Root>
  );
}

export type SheetSide = "bottom" | "right";

export interface SheetProps extends OverlayProps {
  side?: SheetSide;
}

export function Sheet({ title, description, trigger, open, onOpenChange, footer, children, side = "bottom", className }: SheetProps) {
  const { changed, finalFocus, popupRef } = useOpenLock(open, onOpenChange);
  return (
    <Drawer.Root
      open={open}
      onOpenChange={changed}
      modal={MODAL}
      swipeDirection={side === "right" ? "right" : "down"}
    >
      {trigger && <Drawer.Trigger render={trigger} />}
      <Drawer.Portal>
        <Drawer.Backdrop className="qlm-scrim" />
        <Drawer.Viewport className="qlm-sheet-viewport" data-side={side}>
          <Drawer.Popup
            ref={popupRef}
            className={joinClasses("qlm-sheet", className)}
            data-side={side}
            finalFocus={finalFocus}
          >
            {side === "bottom" && <div className="qlm-sheet-handle" aria-hidden="true" />}
            <Drawer.Content className="qlm-sheet-content">
              <OverlayParts parts={Drawer} title={title} description={description} footer={footer}>
                {children}
              </OverlayParts>
            </Drawer.Content>
          </Drawer.Popup>
        </Drawer.Viewport>
      </Drawer.Portal>
    </Drawer.Root>
  );
}
