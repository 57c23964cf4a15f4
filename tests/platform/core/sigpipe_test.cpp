// A write to a peer that is gone fails with EPIPE under the guard, and the program lives on.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/sigpipe.h"

namespace {

bool sigpipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipeBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// A socket whose other end is closed.
int orphanedSocket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
}

// In a child of its own: without the guard the write would end it by SIGPIPE. It exits 0 when
// the write failed with EPIPE, nothing is left pending and SIGPIPE is not blocked afterwards.
void writeToTheGonePeer() {
    std::signal(SIGPIPE, SIG_DFL);
    const int fd = orphanedSocket();
    int error = 0;
    {
        core::SigpipeHeld held;
        const char byte = 'x';
        if (::write(fd, &byte, 1) < 0) error = errno;
    }
    const bool clean = error == EPIPE && !sigpipePending() && !sigpipeBlocked();
    _exit(clean ? 0 : 1);
}

TEST(SigpipeHeldDeathTest, AWriteToAGonePeerFailsAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeToTheGonePeer(), ::testing::ExitedWithCode(0), "");
}

TEST(SigpipeHeld, ASigpipeWaitingBeforeIsLeftAndABlockedMaskStaysBlocked) {
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    ::pthread_kill(::pthread_self(), SIGPIPE);  // someone else's, waiting already
    ASSERT_TRUE(sigpipePending());
    const int fd = orphanedSocket();
    ASSERT_GE(fd, 0);
    {
        core::SigpipeHeld held;
        const char byte = 'x';
        EXPECT_LT(::write(fd, &byte, 1), 0);
        EXPECT_EQ(EPIPE, errno);
    }
    EXPECT_EQ(EPIPE, errno);  // the write's error is kept for its caller
    EXPECT_TRUE(sigpipePending());
    EXPECT_TRUE(sigpipeBlocked());
    const timespec now{0, 0};
    EXPECT_EQ(SIGPIPE, sigtimedwait(&pipe, nullptr, &now));
    ::close(fd);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
