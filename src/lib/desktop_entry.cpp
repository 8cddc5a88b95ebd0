// The desktop module's one exported symbol; everything else in the module stays hidden.
#include "lib/desktop.hpp"

extern "C" __attribute__((visibility("default"))) int quillmark_run_desktop(int argc, char** argv) {
    quillmark::app::run_desktop(argc, argv);
}
