// The user's close of the window: when the page is asked first, when the window closes without it,
// and when a request that is out stops holding the window.
#include "shell/close_requests.hpp"

#include <gtest/gtest.h>

namespace quillmark::shell {
namespace {

constexpr CloseRequests::Page kListening{.app_origin = true, .alive = true, .listening = true};

TEST(CloseRequests, OnlyALiveAppPageThatListensIsAsked) {
    struct Case {
        const char* name;
        CloseRequests::Page page;
        bool asked;
    };
    const Case cases[] = {
        {"the app's page, listening", kListening, true},
        {"no listener (not loaded, failed, never listened)",
         {.app_origin = true, .alive = true, .listening = false},
         false},
        {"its web process has gone",
         {.app_origin = true, .alive = false, .listening = true},
         false},
        {"another page than the app's",
         {.app_origin = false, .alive = true, .listening = true},
         false},
    };
    for (const auto& c : cases) {
        CloseRequests requests;
        const auto ask = requests.user_close(c.page);
        EXPECT_EQ(ask.has_value(), c.asked) << c.name;
        if (!ask) continue;
        EXPECT_EQ(ask->request, 1u) << c.name;
        EXPECT_TRUE(ask->start_deadline) << c.name;
    }
}

TEST(CloseRequests, ADeliveredRequestLeavesTheWindowToThePageUntilTheUserAsksAgain) {
    CloseRequests requests;
    const auto first = requests.user_close(kListening);
    ASSERT_TRUE(first);
    EXPECT_TRUE(requests.delivered(first->request));  // the deadline stops
    EXPECT_FALSE(requests.lost());                    // nothing out: a new page closes nothing
    // Asked again later: a request of its own, with a deadline of its own.
    const auto second = requests.user_close(kListening);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->request, 2u);
    EXPECT_TRUE(second->start_deadline);
}

TEST(CloseRequests, AskedAgainWhileOutIsSentAgainUnderTheDeadlineAlreadyRunning) {
    CloseRequests requests;
    const auto first = requests.user_close(kListening);
    const auto second = requests.user_close(kListening);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->request, 2u);
    EXPECT_FALSE(second->start_deadline);
    EXPECT_FALSE(requests.delivered(first->request));  // the second is still out
    EXPECT_TRUE(requests.delivered(second->request));
    // Told again, or of a number never sent: nothing changes.
    EXPECT_FALSE(requests.delivered(first->request));
    EXPECT_FALSE(requests.delivered(3));
    EXPECT_FALSE(requests.lost());
}

TEST(CloseRequests, ARequestOutThatThePageCannotTakeClosesTheWindowOnce) {
    CloseRequests requests;
    EXPECT_FALSE(requests.lost());  // nothing out
    const auto ask = requests.user_close(kListening);
    ASSERT_TRUE(ask);
    EXPECT_TRUE(requests.lost());
    EXPECT_FALSE(requests.lost());
    EXPECT_FALSE(requests.delivered(ask->request));  // run after the deadline: too late
}

TEST(CloseRequests, OnceClosingEveryCloseAndLossPasses) {
    CloseRequests requests;
    ASSERT_TRUE(requests.user_close(kListening));
    EXPECT_TRUE(requests.close());   // the one caller that closes the window
    EXPECT_FALSE(requests.close());  // window.close again, or the user's close meanwhile
    EXPECT_FALSE(requests.user_close(kListening));
    EXPECT_FALSE(requests.lost());  // no second close
}

}  // namespace
}  // namespace quillmark::shell
