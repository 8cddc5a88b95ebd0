#pragma once
// Whether the user's close of the window waits for the page, and for what. A page that listens for
// "close-requested" is asked first, so that it can save what it holds and then close the window
// itself; a page that cannot take the request (none listening, its process gone or hung) never
// keeps the window open.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmark::shell {

inline constexpr std::string_view kCloseRequestedEvent = "close-requested";

class CloseRequests {
  public:
    // How long a request may go undelivered before the window closes without the page: the page's
    // main thread is taken to hang. A page that is merely busy (a long layout, a machine under
    // load) runs its scripts well within it; a window manager calls a window that has not answered
    // for about as long unresponsive.
    static constexpr std::chrono::milliseconds kDeliveryWait{5000};

    // What the window shows when the user closes it.
    struct Page {
        bool app_origin = false;  // the app's own page, not a refused or failed load
        bool alive = false;       // its web process has not gone
        bool listening = false;   // at least one listener of the event it would be sent

        // Whether an event sent now can reach the page and be acted on.
        bool can_take() const { return app_origin && alive && listening; }
    };

    // A request to deliver: its number, and whether the deadline must start (none was running).
    struct Ask {
        std::uint64_t request;
        bool start_deadline;
    };

    // The user's close. Nothing: the window closes now. Otherwise the page is asked; a close asked
    // for again while a request is out is asked again, under the deadline already running.
    std::optional<Ask> user_close(const Page& page);

    // The script that delivers `request` has run in the page. True when no request is out any
    // more: the deadline stops, and the window stays until the page closes it or the user asks
    // again.
    bool delivered(std::uint64_t request);

    // The page can no longer take what was sent (its process has gone, another page has replaced
    // it, a delivery was dropped, the deadline passed). True when a request was out: the window
    // closes now.
    bool lost();

    // The page's process has ended. True when the page was asked to close the window, the request
    // taken or not: it can no longer close the window, and the user asked for it to close.
    bool page_ended() {
        if (closing_ || sent_ == 0) return false;
        delivered_ = sent_;
        return true;
    }

    // The window is being closed (by the user, the page or the shell): later closes pass. True the
    // first time only, so that one caller closes it.
    bool close() { return !std::exchange(closing_, true); }

  private:
    std::uint64_t sent_ = 0;       // the last request's number
    std::uint64_t delivered_ = 0;  // the last request known delivered
    bool closing_ = false;
};

}  // namespace quillmark::shell
