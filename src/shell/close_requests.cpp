#include "shell/close_requests.hpp"

namespace quillmark::shell {

std::optional<CloseRequests::Ask> CloseRequests::user_close(const Page& page) {
    if (closing_ || !page.can_take()) return std::nullopt;
    const bool running = delivered_ != sent_;
    return Ask{++sent_, !running};
}

bool CloseRequests::delivered(std::uint64_t request) {
    // Scripts run in the page in the order they were sent: the last one run means every earlier
    // one ran too. A number never sent, or one already passed, changes nothing.
    if (request <= delivered_ || request > sent_) return false;
    delivered_ = request;
    return delivered_ == sent_;
}

bool CloseRequests::lost() {
    if (closing_ || delivered_ == sent_) return false;
    delivered_ = sent_;
    return true;
}

}  // namespace quillmark::shell
