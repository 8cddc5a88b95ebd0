#include "common/owned_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace quillmark {
namespace {

// A pipe whose write end is handed to the holders under test; its read end tells whether every
// copy of the write end is closed.
struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read.reset(ends[0]);
        write = ends[1];
    }
    bool write_end_closed() const {
        pollfd watched{read.get(), POLLIN, 0};
        return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) != 0;
    }
    OwnedFd read;
    int write = -1;
};

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Each step acts on two holders, of the first and the second pipe's write end, and answers a
// descriptor it took out of them, if any (which nothing may have closed).
struct Case {
    const char* name;
    int (*step)(OwnedFd& first, OwnedFd& second);
    bool first_closed_by_step;
    bool second_closed_by_step;
};

const Case kCases[] = {
    {"moved into an owner that goes",
     [](OwnedFd& first, OwnedFd&) {
         { const OwnedFd owner(std::move(first)); }
         return -1;
     },
     true, false},
    {"moved into an owner that stays",
     [](OwnedFd& first, OwnedFd& second) {
         second = std::move(first);
         return -1;
     },
     false, true},
    {"moved onto itself",
     [](OwnedFd& first, OwnedFd&) {
         OwnedFd& same = first;
         first = std::move(same);
         return -1;
     },
     false, false},
    {"reset to the other's descriptor",
     [](OwnedFd& first, OwnedFd& second) {
         first.reset(second.release());
         return -1;
     },
     true, false},
    {"reset to the descriptor it holds",
     [](OwnedFd& first, OwnedFd&) {
         first.reset(first.get());
         return -1;
     },
     false, false},
    {"released", [](OwnedFd& first, OwnedFd&) { return first.release(); }, false, false},
    {"closed now",
     [](OwnedFd& first, OwnedFd&) {
         EXPECT_EQ(first.close(), 0);
         return -1;
     },
     true, false},
};

TEST(OwnedFd, ClosesEachDescriptorOnceUnlessReleased) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pipe one;
        Pipe two;
        std::optional<OwnedFd> first(std::in_place, one.write);
        std::optional<OwnedFd> second(std::in_place, two.write);
        const int taken = c.step(*first, *second);
        EXPECT_EQ(one.write_end_closed(), c.first_closed_by_step);
        EXPECT_EQ(two.write_end_closed(), c.second_closed_by_step);

        // New descriptors take the lowest free numbers, so these take any the step freed: a holder
        // that closed its descriptor again would close one of them.
        const OwnedFd reused_one(::dup(one.read.get()));
        const OwnedFd reused_two(::dup(two.read.get()));
        first.reset();
        second.reset();
        EXPECT_TRUE(is_open(reused_one.get()) && is_open(reused_two.get()));
        EXPECT_TRUE(two.write_end_closed());
        EXPECT_EQ(one.write_end_closed(), taken < 0);
        if (taken >= 0) ::close(taken);
    }
}

TEST(OwnedFd, CloseNowAnswersTheFailureAndHoldsNothingAfter) {
    Pipe pipe;
    OwnedFd open(pipe.write);
    EXPECT_EQ(open.close(), 0);
    EXPECT_TRUE(pipe.write_end_closed());
    EXPECT_EQ(open.get(), -1);
    EXPECT_EQ(open.close(), 0) << "nothing held, nothing to close";

    // A descriptor closed behind its holder's back: the holder's close fails.
    Pipe other;
    OwnedFd gone(other.write);
    ::close(other.write);
    EXPECT_EQ(gone.close(), EBADF);
    EXPECT_FALSE(gone);

    EXPECT_FALSE(OwnedFd(-1)) << "a failed open holds nothing";
}

}  // namespace
}  // namespace quillmark
