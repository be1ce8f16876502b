// The worker the SDK stand-ins answer on: due order, delays, work tokens, shutdown, and where a
// task runs (its thread in a window; headless, the game thread for a task that never waits).
#include "engine/platform/timed_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/stand_in_clock.h"

namespace ink {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

class TimedWorkerTest : public ::testing::Test {
 protected:
  void TearDown() override { worker.Shutdown(); }

  // Runs on the worker; records which task ran.
  std::function<void()> Note(int id) {
    return [this, id] {
      std::lock_guard lock(mutex);
      ran.push_back(id);
    };
  }
  std::vector<int> Ran() {
    std::lock_guard lock(mutex);
    return ran;
  }

  Runtime rt;
  TimedWorker worker;
  std::mutex mutex;
  std::vector<int> ran;
};

TEST_F(TimedWorkerTest, TasksRunInDueOrderThenInSchedulingOrder) {
  // Scheduled out of due order, with ties at 0 and at 40 ms, the thread's tasks (that may wait)
  // among those Settle runs itself. On the virtual clock, so a busy machine pausing between two
  // calls cannot reorder them.
  StandInClock::UseVirtual();
  const double delays[] = {0.04, 0, 0.02, 0, 0.04, -1, 0.02};
  const TaskWaits waits[] = {TaskWaits::Never,    TaskWaits::OnOutside, TaskWaits::Never,
                             TaskWaits::Never,    TaskWaits::OnOutside, TaskWaits::Never,
                             TaskWaits::OnOutside};
  for (int i = 0; i < 7; ++i) worker.Schedule(delays[i], Note(i), true, waits[i]);
  StandInClock::Advance(0.05);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{1, 3, 5, 2, 6, 0, 4}));
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  StandInClock::UseReal();
}

// Headless, handing a quick task to the thread and waiting for it to wake cost a frame more
// than the task: Settle runs it on its own thread, in the worker's task context, between two
// frames. A task that may wait on the outside world still runs on the worker's thread.
TEST_F(TimedWorkerTest, OnTheVirtualClockSettleRunsTheTasksThatNeverWaitItself) {
  StandInClock::UseVirtual();
  struct Where {
    bool ran = false;
    bool inTask = false;
    bool onWorkerThread = false;
    std::thread::id thread;
  };
  Where quick, slow;
  auto noteWhere = [this](Where& where) {
    return [this, &where] {
      where = {true, worker.InTask(), worker.OnWorkerThread(), std::this_thread::get_id()};
      rt.mainThread().Post([] {});
    };
  };
  worker.Schedule(0, noteWhere(quick), true);
  worker.Schedule(0, noteWhere(slow), true, TaskWaits::OnOutside);
  EXPECT_FALSE(quick.ran) << "never inside the call";
  EXPECT_EQ(rt.mainThread().InFlight(), 2);
  ASSERT_TRUE(StandInClock::Settle(2000ms));

  ASSERT_TRUE(quick.ran);
  EXPECT_EQ(quick.thread, std::this_thread::get_id());
  EXPECT_TRUE(quick.inTask);
  EXPECT_FALSE(quick.onWorkerThread);
  ASSERT_TRUE(slow.ran);
  EXPECT_NE(slow.thread, std::this_thread::get_id());
  EXPECT_TRUE(slow.inTask);
  EXPECT_TRUE(slow.onWorkerThread);
  EXPECT_FALSE(worker.InTask()) << "between tasks the game thread is in none";
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  EXPECT_EQ(rt.mainThread().Drain(), 2) << "what both posted is queued for the next frame";

  // What a task schedules for now runs in the same Settle; a later one waits for its frame.
  worker.Schedule(
      0,
      [&] {
        Note(1)();
        worker.Schedule(0, Note(2), true);
        worker.Schedule(0.01, Note(3), true);
      },
      true);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{1, 2}));
  StandInClock::Advance(0.01);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  StandInClock::UseReal();
}

// A task said never to wait runs on the game thread headless: letting go there means it was
// about to wait where it must not, on either clock.
TEST_F(TimedWorkerTest, LettingGoFromATaskSaidNeverToWaitIsOurBug) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        StandInClock::UseVirtual();
        worker.Schedule(
            0, [this] { worker.LetGo(); }, true);
        StandInClock::Settle(2000ms);
      },
      "LetGo from a task scheduled to never wait");
}

TEST_F(TimedWorkerTest, ATaskWaitsForItsDelayAndRunsOnTheWorker) {
  auto scheduled = SteadyClock::now();
  std::atomic<SteadyClock::duration> waited{};
  std::atomic<bool> ran{false}, onWorker{false};
  std::thread::id ranOn;
  worker.Schedule(
      0.05,
      [&] {
        ran = true;
        waited = SteadyClock::now() - scheduled;
        onWorker = worker.OnWorkerThread();
        ranOn = std::this_thread::get_id();
      },
      true);
  EXPECT_FALSE(ran.load()) << "never inside the call";
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  EXPECT_GE(waited.load(), 50ms);
  EXPECT_TRUE(onWorker.load());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(worker.OnWorkerThread()) << "the game thread is not the worker";
}

// The frame loop wakes when the token comes back; what the task posted must be there by then.
TEST_F(TimedWorkerTest, TheTokenComesBackAfterTheTaskSoItsPostIsQueued) {
  worker.Schedule(
      0,
      [&] {
        std::this_thread::sleep_for(30ms);
        rt.mainThread().Post([] {});
      },
      true);
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  EXPECT_EQ(rt.mainThread().Pending(), 1u);
  EXPECT_EQ(rt.mainThread().Drain(), 1);
}

TEST_F(TimedWorkerTest, ATaskWithoutATokenHoldsNothingUp) {
  std::atomic<bool> done{false};
  worker.Schedule(
      0.02, [&] { done = true; }, false);
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  EXPECT_EQ(worker.Pending(), 1u);
  for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(done.load());
  EXPECT_EQ(worker.Pending(), 0u);
}

// A task holds no lock of the worker's: it can ask about the worker and schedule more.
TEST_F(TimedWorkerTest, ATaskMayScheduleMoreWork) {
  worker.Schedule(
      0,
      [&] {
        Note(1)();
        worker.Schedule(0, Note(2), false);
        worker.Schedule(0.01, Note(3), true);  // a token taken off the game thread still counts
        EXPECT_EQ(worker.Pending(), 2u);
      },
      true);
  // The inner token is taken before the outer one comes back, so settling means both ran.
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TimedWorkerTest, ShutdownDropsPendingTasksAndGivesTheirTokensBack) {
  worker.Schedule(60, Note(1), true);
  worker.Schedule(60, Note(2), false);
  worker.Schedule(30, Note(3), true);
  EXPECT_EQ(worker.Pending(), 3u);
  EXPECT_EQ(rt.mainThread().InFlight(), 2);
  auto began = SteadyClock::now();
  worker.Shutdown();
  EXPECT_LT(SteadyClock::now() - began, 5s) << "a long delay must not hold up shutdown";
  EXPECT_EQ(worker.Pending(), 0u);
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(Ran().empty());
}

TEST_F(TimedWorkerTest, ShutdownWaitsForARunningTaskAndItsToken) {
  std::atomic<bool> started{false}, finished{false};
  worker.Schedule(
      0,
      [&] {
        started = true;
        std::this_thread::sleep_for(50ms);
        finished = true;
      },
      true);
  worker.Schedule(0, Note(2), true);  // behind the running one: dropped
  while (!started) std::this_thread::yield();
  worker.Shutdown();
  EXPECT_TRUE(finished.load()) << "Shutdown returned before the task had ended";
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
}

TEST_F(TimedWorkerTest, SchedulingAfterShutdownStartsTheWorkerAgain) {
  worker.Schedule(0, Note(1), true);
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  worker.Shutdown();
  worker.Shutdown();  // a second one has nothing to do

  std::atomic<bool> onWorker{false};
  worker.Schedule(0.01, Note(2), true);
  worker.Schedule(
      0, [&] { onWorker = worker.OnWorkerThread(); }, true);
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(onWorker.load()) << "the new thread is the one the worker answers for";
}

// At exit the runtimes may be gone: destruction stops and joins, touching no queue.
TEST_F(TimedWorkerTest, DestroyingTheWorkerDropsItsTasksWithoutTouchingTheirQueues) {
  {
    TimedWorker local;
    local.Schedule(60, Note(1), true);
  }
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(rt.mainThread().InFlight(), 1);
  rt.mainThread().EndWork();  // the runtime below must not outlive an owed token
}

// Headless runs keep the stand-ins' delays on virtual time: only the frame loop moves it, and a
// task runs the moment it is passed, however long its delay in wall time.
TEST_F(TimedWorkerTest, OnTheVirtualClockTasksRunWhenFramesPassTheirDelay) {
  StandInClock::UseVirtual();
  worker.Schedule(0.05, Note(1), true);
  worker.Schedule(3600, Note(2), true);
  worker.Schedule(0, Note(3), true);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), std::vector<int>{3}) << "due at once";
  std::this_thread::sleep_for(80ms);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), std::vector<int>{3}) << "wall time moves nothing";
  StandInClock::Advance(0.04);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), std::vector<int>{3});
  StandInClock::Advance(0.02);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{3, 1})) << "settled before the next frame";
  auto began = SteadyClock::now();
  StandInClock::Advance(3600);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), (std::vector<int>{3, 1, 2}));
  EXPECT_LT(SteadyClock::now() - began, 1s) << "an hour of virtual time costs no wall time";
  StandInClock::UseReal();
}

// A task stuck on the outside world holds up one frame for its patience, then never again; a
// task that says it is about to wait holds up none; and Shutdown leaves a stuck task behind
// instead of waiting for it.
TEST_F(TimedWorkerTest, AStuckTaskCannotHoldUpFramesOrShutdown) {
  StandInClock::UseVirtual();
  // Shared with the tasks: the one left behind may still hold it after the test has ended.
  auto gate = std::make_shared<std::mutex>();
  std::unique_lock closed(*gate);
  worker.Schedule(
      0,
      [this, gate] {
        worker.LetGo();
        std::lock_guard wait(*gate);
      },
      true, TaskWaits::OnOutside);
  auto began = SteadyClock::now();
  EXPECT_TRUE(StandInClock::Settle(2000ms)) << "it let go";
  EXPECT_LT(SteadyClock::now() - began, 500ms);
  EXPECT_EQ(rt.mainThread().InFlight(), 0) << "its token came back when it let go";

  worker.Schedule(0, Note(1), true);  // queued behind the stuck one
  began = SteadyClock::now();
  EXPECT_TRUE(StandInClock::Settle(2000ms)) << "behind a task that let go, nothing is owed";
  EXPECT_LT(SteadyClock::now() - began, 500ms);

  began = SteadyClock::now();
  worker.Shutdown(100ms);
  EXPECT_LT(SteadyClock::now() - began, 1s);
  EXPECT_EQ(rt.mainThread().InFlight(), 0) << "every token given back";

  // The worker starts afresh; the stuck task's thread ends when its wait does.
  worker.Schedule(0, Note(2), true);
  ASSERT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_EQ(Ran(), std::vector<int>{2}) << "the dropped task never ran, the new one did";

  // A task that blocks without letting go: one frame waits its patience, the next does not.
  auto gate2 = std::make_shared<std::mutex>();
  std::unique_lock closed2(*gate2);
  worker.Schedule(
      0, [gate2] { std::lock_guard wait(*gate2); }, true, TaskWaits::OnOutside);
  began = SteadyClock::now();
  EXPECT_FALSE(StandInClock::Settle(100ms));
  EXPECT_GE(SteadyClock::now() - began, 100ms);
  began = SteadyClock::now();
  EXPECT_TRUE(StandInClock::Settle(2000ms));
  EXPECT_LT(SteadyClock::now() - began, 500ms);
  closed.unlock();
  closed2.unlock();
  worker.Shutdown();
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  StandInClock::UseReal();
}

}  // namespace
}  // namespace ink
