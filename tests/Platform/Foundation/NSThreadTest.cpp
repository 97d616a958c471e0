/*
 * Checks that the main thread and a worker thread get different thread objects, and that sleeping
 * lasts at least the interval asked for.
 */
#include "Platform/Foundation/NSThread.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(NSThreadTest, MainThreadAndThreadObjects)
{
    EXPECT_TRUE(NSThread::isMainThread());
    NSThread* main = NSThread::currentThread();
    EXPECT_EQ(main, NSThread::currentThread());
    EXPECT_TRUE(main->isMain());

    NSThread* other = nullptr;
    bool otherIsMain = true;
    bool otherObjectIsMain = true;
    std::thread worker([&] {
        otherIsMain = NSThread::isMainThread();
        // The extra reference keeps the object alive after the worker has ended, so the checks
        // after join can still read it and find a count of exactly one.
        other = NSRetain(NSThread::currentThread());
        otherObjectIsMain = other->isMain();
    });
    worker.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherObjectIsMain);
    EXPECT_NE(other, main);
    EXPECT_EQ(other->retainCount(), 1u) << "the thread let go of its object when it ended";
    other->release();
}

TEST(NSThreadTest, SleepWaitsAtLeastTheInterval)
{
    auto start = std::chrono::steady_clock::now();
    NSThread::sleepForTimeInterval(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    NSThread::sleepForTimeInterval(-1);   // returns at once
}
