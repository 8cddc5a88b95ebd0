// The three framework service modules are separate scripts, fetched the first time a call needs one.
export const loadDialog = () => import("./dialog");
export const loadUpdater = () => import("./updater");
export const loadProcess = () => import("./process");
