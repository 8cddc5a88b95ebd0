// The smallest whole process around the page's "plan_list_tasks": it opens the plan file the way
// the desktop mode does, runs the command's body and writes the JSON text that the page receives
// to standard output. The desktop executable cannot run one command from its command line, and
// starting its window would dwarf the listing; this is what the command costs a fresh process.
#include <cstdio>
#include <string>

#include "desktop/commands.hpp"
#include "plan/database.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plan_list_process <plan file>\n");
        return 2;
    }
    quillmark::app::AppState state(quillmark::plan::open_database(argv[1]));
    quillmark::app::CommandResult result = quillmark::app::plan_list_tasks(state);
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", result.error->c_str());
        return 1;
    }
    const std::string text = quillmark::app::answer_text(std::move(result));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
