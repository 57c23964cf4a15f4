// Calls handed to the GUI thread (the thread that made the QCoreApplication) by other threads,
// through Qt's real event loop. Under ThreadSanitizer these tests also show that the hand-over
// orders the two threads: the plain (non-atomic) values below are written on one side and read
// on the other with nothing else between them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_gui_calls.h"

namespace {

class GuiCallsTest : public ::testing::Test {
protected:
    int argc_ = 1;
    char name_[16] = "gui_calls_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
};

TEST_F(GuiCallsTest, CallsRunOnTheGuiThreadInTheirOrderAndEachSideSeesWhatTheOtherDid) {
    qtui::GuiCalls calls;
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<int> order;           // written on the GUI thread only
    std::vector<int> seenByCaller;    // the caller's copy, read after its call
    int callerValue = 0;              // written by the caller before its call
    int valueSeenOnGui = 0;
    bool allOnGui = true;

    std::thread caller([&] {
        for (int i = 1; i <= 50; ++i)
            EXPECT_TRUE(calls.post([&, i] {
                allOnGui = allOnGui && std::this_thread::get_id() == gui;
                order.push_back(i);
            }));
        callerValue = 42;
        EXPECT_TRUE(calls.call([&] {
            allOnGui = allOnGui && std::this_thread::get_id() == gui;
            valueSeenOnGui = callerValue;
            order.push_back(51);
            seenByCaller = order;
        }));
        // What the call did is there as soon as it returns.
        EXPECT_EQ(seenByCaller.size(), 51u);
        EXPECT_EQ(seenByCaller.empty() ? 0 : seenByCaller.back(), 51);
        calls.post([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    caller.join();

    EXPECT_TRUE(allOnGui);
    EXPECT_EQ(valueSeenOnGui, 42);
    std::vector<int> expected;
    for (int i = 1; i <= 51; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(calls.queued(), 0u);
}

TEST_F(GuiCallsTest, AnExceptionOfAWaitedCallIsThrownToItsCallerAndTheQueueGoesOn) {
    qtui::GuiCalls calls;
    bool nextRan = false;
    std::thread caller([&] {
        try {
            calls.call([] { throw std::runtime_error("no clipboard"); });
            ADD_FAILURE() << "the call's exception did not reach its caller";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "no clipboard");
        }
        EXPECT_TRUE(calls.call([&] { nextRan = true; }));
        EXPECT_TRUE(nextRan);
        calls.post([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    caller.join();
}

TEST_F(GuiCallsTest, OnTheGuiThreadACallRunsAtOnceAndAPostWaitsForTheEventLoop) {
    qtui::GuiCalls calls;
    bool called = false, posted = false;
    EXPECT_TRUE(calls.call([&] { called = true; }));
    EXPECT_TRUE(called);
    EXPECT_THROW(calls.call([] { throw std::logic_error("at once"); }), std::logic_error);

    EXPECT_TRUE(calls.post([&] { posted = true; }));
    EXPECT_FALSE(posted) << "a post never runs inside the code that posts it";
    EXPECT_EQ(calls.queued(), 1u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted);
    EXPECT_EQ(calls.queued(), 0u);
}

// A caller waits for a call that the GUI thread never gets to (its event loop is not running).
// Closing the queue, as the front end does when its event loop ends, lets the caller go on
// without the call, and refuses later calls at once; opening it again takes calls again.
TEST_F(GuiCallsTest, ClosingReleasesAWaitingCallerWithoutRunningItsCallAndRefusesMore) {
    qtui::GuiCalls calls;
    bool dropped = false;    // ran on the GUI thread: must stay false
    int droppedResult = -1;  // what the caller's call() said
    int refusedPost = -1, refusedCall = -1;
    std::thread caller([&] {
        droppedResult = calls.call([&] { dropped = true; });
        refusedPost = calls.post([&] { dropped = true; });
        refusedCall = calls.call([&] { dropped = true; });
    });
    while (calls.queued() == 0) std::this_thread::yield();
    calls.close();
    caller.join();
    EXPECT_EQ(droppedResult, 0);
    EXPECT_EQ(refusedPost, 0);
    EXPECT_EQ(refusedCall, 0);
    QCoreApplication::processEvents();  // the dropped call's wake-up finds nothing to run
    EXPECT_FALSE(dropped);

    calls.open();
    bool ran = false;
    std::thread again([&] {
        EXPECT_TRUE(calls.call([&] { ran = true; }));
        EXPECT_TRUE(ran);
        calls.post([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    again.join();
}

// The queue goes away (the front end is destroyed) while a caller waits: the caller goes on and
// touches nothing of it that is gone (AddressSanitizer and ThreadSanitizer watch this).
TEST_F(GuiCallsTest, DestroyingTheQueueReleasesAWaitingCaller) {
    auto calls = std::make_unique<qtui::GuiCalls>();
    auto held = std::make_shared<int>(7);  // held by the call: released on the GUI thread
    std::weak_ptr<int> watch = held;
    bool ran = false;
    int result = -1;
    std::thread caller([&, held = std::move(held)]() mutable {
        result = calls->call([&ran, held] { ran = *held == 7; });
        held.reset();
    });
    while (calls->queued() == 0) std::this_thread::yield();
    calls.reset();
    caller.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
    QCoreApplication::processEvents();
}

}  // namespace
