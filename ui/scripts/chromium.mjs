// Debian's Chromium headless shell, kept off the network (no browser is ever downloaded): the same
// engine as the browser without its user interface, at about half the CPU per page.
import { chromium } from "playwright-core";

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/lib/chromium/chromium-headless-shell",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // A suite's page lives for seconds: V8's compilers for long-running code, and the threads it
      // runs them and its collector on, cost about a tenth of the suites' CPU and pay back nothing
      // in that time. The page's code behaves the same either way.
      "--js-flags=--no-opt --no-maglev --no-sparkplug --single-threaded",
    ],
  });
}
