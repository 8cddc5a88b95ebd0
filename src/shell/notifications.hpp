#pragma once
// Desktop notifications through the session's notification server.
#include <string_view>

namespace quillmark::shell {

// Shows one notification with a title and a body; false when it could not be shown.
bool show_notification(std::string_view title, std::string_view body);

}  // namespace quillmark::shell
