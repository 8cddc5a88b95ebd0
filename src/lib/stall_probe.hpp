#pragma once
// Test builds only: the main-loop benchmark's probe. With QUILLMARK_TEST_STALL_PROBE=<rounds> set,
// once the page has loaded and settled it lists the tasks through the page's bridge, one round at
// a time, and writes for each round the longest the window's event loop went without turning
// while the listing was asked, run and handed to the page: "quillmark-probe: stall <ns> listed
// <ns>" on standard error; "quillmark-probe: stall-done 0" after the last round.
namespace quillmark::app {

// Call after the window is built, before the event loop runs.
void install_stall_probe();

}  // namespace quillmark::app
