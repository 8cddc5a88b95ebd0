// The one way page code reaches a named native command or framework service.
export { invoke, isDesktopShell, transformCallback, unregisterCallback, Channel, Resource } from "./bridge";
