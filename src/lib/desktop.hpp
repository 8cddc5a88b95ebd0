#pragma once

namespace quillmark::app {

// Starts the desktop application and runs its event loop; returns the process exit status.
int run_desktop(int argc, char** argv);

}  // namespace quillmark::app
