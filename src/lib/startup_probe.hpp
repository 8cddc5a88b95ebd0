#pragma once
// Test builds only: start-up timing marks for the desktop benchmark. With
// QUILLMARK_TEST_STARTUP_PROBE set, each mark is one line on standard error, "quillmark-probe:
// <mark> <CLOCK_MONOTONIC ns>".
#include <string_view>

namespace quillmark::app {

// Marks the window's first finished page load ("load-finished"). With the value "ask" it also lists
// the tasks once through the page's bridge at that moment, for a page that does not list on its
// own. Call after the window is built, before the event loop runs.
void install_startup_probe();

// Marks the first answer to the task listing handed to the page ("plan_list_tasks-answered").
void note_answered(std::string_view cmd);

}  // namespace quillmark::app
