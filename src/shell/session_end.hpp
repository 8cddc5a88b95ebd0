#pragma once
// The desktop session ending (logout, shutdown, a kill): SIGTERM, SIGINT or SIGHUP is a close with
// nobody to ask. A page that listens for "session-ending" is told, saves what it holds without a
// dialog and closes the window; one that cannot take it (none listening, its process gone or
// replaced) does not hold the window. The process ends once the window has closed and the
// application's background work has ended, or at kBound after the signal, whichever comes first;
// a second signal ends it at once.
#include <chrono>
#include <string_view>

#include "shell/close_requests.hpp"

namespace quillmark::shell {

inline constexpr std::string_view kSessionEndingEvent = "session-ending";

class SessionEnd {
  public:
    // From the first signal to the end of the process, whatever is still on its way: a session
    // manager waits about as long before it kills what is left, and nobody is there to wait for.
    static constexpr std::chrono::milliseconds kBound{5000};

    enum class Step {
        ask_page,      // tell the page; the bound starts
        close_window,  // the page cannot take it: the window closes now; the bound starts
        end_now,       // signalled again while ending: the process ends now
    };

    // A signal has arrived; `page` is the window's page as it stands (as for the user's close).
    Step signalled(const CloseRequests::Page& page);

    // The page that was told can no longer close the window (the delivery did not run, its process
    // has ended, another page has replaced it). True once, when it was told: the window closes now.
    bool page_lost();

  private:
    bool signalled_ = false;
    bool asked_ = false;  // the page was told and has not been lost since
};

}  // namespace quillmark::shell
