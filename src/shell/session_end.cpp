/*
 * Answers each signal from two flags: the first is never cleared, the second lets a lost page
 * count once.
 */
#include "shell/session_end.hpp"

#include <utility>

namespace quillmark::shell {

SessionEnd::Step SessionEnd::signalled(const CloseRequests::Page& page) {
    if (std::exchange(signalled_, true)) return Step::end_now;
    asked_ = page.can_take();
    return asked_ ? Step::ask_page : Step::close_window;
}

bool SessionEnd::page_lost() {
    return std::exchange(asked_, false);
}

}  // namespace quillmark::shell
