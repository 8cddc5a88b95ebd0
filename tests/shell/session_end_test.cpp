// The desktop session's end: when the page is told, when the window closes without it, and that a
// second signal ends the process whatever the first started.
#include "shell/session_end.hpp"

#include <gtest/gtest.h>

namespace quillmark::shell {
namespace {

using Step = SessionEnd::Step;

constexpr CloseRequests::Page kAbleToTake{.app_origin = true, .alive = true, .listening = true};

TEST(SessionEnd, OnlyALiveAppPageThatListensIsToldAndASecondSignalEndsAtOnce) {
    struct Case {
        const char* name;
        CloseRequests::Page page;
        Step first;
    };
    const Case cases[] = {
        {"the app's page, listening", kAbleToTake, Step::ask_page},
        {"no listener (not loaded, failed, never listened)",
         {.app_origin = true, .alive = true, .listening = false},
         Step::close_window},
        {"its web process has gone",
         {.app_origin = true, .alive = false, .listening = true},
         Step::close_window},
        {"another page than the app's, or the window already gone",
         {.app_origin = false, .alive = true, .listening = true},
         Step::close_window},
    };
    for (const auto& c : cases) {
        SessionEnd end;
        EXPECT_EQ(end.signalled(c.page), c.first) << c.name;
        // Whatever the page is by then, and however many more come.
        EXPECT_EQ(end.signalled(kAbleToTake), Step::end_now) << c.name;
        EXPECT_EQ(end.signalled({}), Step::end_now) << c.name;
    }
}

TEST(SessionEnd, APageLostAfterItWasToldClosesTheWindowOnce) {
    SessionEnd end;
    EXPECT_FALSE(end.page_lost());  // nothing told: a page replaced or ended closes nothing
    ASSERT_EQ(end.signalled(kAbleToTake), Step::ask_page);
    EXPECT_TRUE(end.page_lost());
    EXPECT_FALSE(end.page_lost());
}

TEST(SessionEnd, APageNeverToldIsNeverLost) {
    SessionEnd end;
    ASSERT_EQ(end.signalled({.app_origin = true, .alive = true, .listening = false}),
              Step::close_window);
    EXPECT_FALSE(end.page_lost());
}

}  // namespace
}  // namespace quillmark::shell
