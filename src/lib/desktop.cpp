#include "lib/desktop.hpp"

#include <cstdio>

namespace quillmark::app {

int run_desktop(int, char**) {
    // The window arrives with the desktop shell; until then say so plainly instead of pretending.
    std::fputs("Quillmark: the desktop window is not built yet; run with --mcp for the protocol server.\n",
               stderr);
    return 1;
}

}  // namespace quillmark::app
