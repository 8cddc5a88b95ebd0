#include "lib/desktop.hpp"

int main(int argc, char** argv) { return quillmark::app::run_desktop(argc, argv); }
