import type { ReactNode } from "react";
import { goOnScope } from "./focusGuard";

/**
 * Controls that stand together without an element of their own (a field's form and the lines of
 * its held entries): focus lost in one goes on to the control named inside (see guardFocus). The
 * group takes no room: its children are laid out as if it were not there.
 */
export function GoOnGroup({ children }: { children?: ReactNode }) {
  return (
    <div {...goOnScope} className="qlm-go-on-group">
      {children}
    </div>
  );
}
