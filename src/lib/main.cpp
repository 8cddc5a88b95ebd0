#include <cstring>

#include "lib/desktop_module.hpp"
#include "mcp/server.hpp"

// Bounds of the desktop module's image, placed by the generated assembly file that includes it.
extern "C" const std::byte quillmark_desktop_module_start[];
extern "C" const std::byte quillmark_desktop_module_end[];

int main(int argc, char** argv) {
    // The mode is chosen before anything touches a display: the protocol server needs none. Every
    // argument counts, the program's own name included, and only an exact "--mcp" matches.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0) {
            quillmark::mcp::run_mcp_server();
            return 0;
        }
    }
    quillmark::app::run_desktop_module(
        {quillmark_desktop_module_start, quillmark_desktop_module_end}, argc, argv);
}
