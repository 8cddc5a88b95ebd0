#include "common/session_signals.hpp"

#include <unistd.h>

namespace quillmark {

namespace {

// Only what is safe in a signal handler: no output to flush, no destructor to run.
extern "C" void end_at_once(int /*signal*/) {
    _exit(0);
}

}  // namespace

void end_at_once_on_session_signals() {
    struct sigaction action {};
    action.sa_handler = end_at_once;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSessionEndSignals) sigaction(signal, &action, nullptr);
}

}  // namespace quillmark
