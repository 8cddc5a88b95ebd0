// What the window says while the application restarts: the new process is starting, and this
// window goes once it has. The dialog holds focus meanwhile and the page behind it is inert, so
// that nothing typed lands in a field that is about to go. It has no way out of its own (closing
// the window ends the restart); when the restart fails it goes, and focus returns where the user
// was.
import { Dialog, Spinner } from "../design";
import { appInfo } from "../state/appState";
import { useRestarting } from "../restarting";

export function RestartingDialog() {
  const restarting = useRestarting();
  return (
    <Dialog open={restarting} closeLabel={null} className="restarting-dialog" title={`Restarting ${appInfo.name}…`}>
      <p className="restarting-line">
        <Spinner size="sm" label="" />
        This window closes once the new one is open.
      </p>
    </Dialog>
  );
}
