import { useEffect } from "react";
import { invoke } from "../native/invoke";
import { loadDialog, loadProcess, loadUpdater } from "../native/lazy";

// Placeholder frame until the application shell lands here. Inside the desktop shell it touches the
// bridge and fetches the on-demand service scripts, so both paths are exercised before their real
// callers exist.
export function App() {
  useEffect(() => {
    if (typeof (window as { __QUILLMARK_HOST__?: { post?: unknown } }).__QUILLMARK_HOST__?.post === "function") {
      void Promise.all([invoke("app.version"), loadDialog(), loadUpdater(), loadProcess()]).catch(() => undefined);
    }
  }, []);
  return <div className="boot" />;
}
