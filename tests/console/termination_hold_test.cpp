// The hold's dismissal reports exactly the signals it takes: one that lands
// at the last moment, after a look at the pending set would have been made,
// is still said.
#include "console/platform/platform.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace console {
namespace {

// The signals sent by the seam, one per call.
std::vector<int> gToSend;

void sendNext() {
  for (const int signal : gToSend) ::raise(signal);
  gToSend.clear();
}

// Whatever a failed case left pending is taken before the hold goes, so
// that it cannot end the test program.
void takeLeftovers() {
  sigset_t all;
  sigemptyset(&all);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) sigaddset(&all, signal);
  const timespec now{};
  while (sigtimedwait(&all, nullptr, &now) > 0) {
  }
}

class TerminationHoldTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TerminationHold::beforeDismissTakes = nullptr;
    gToSend.clear();
    // A hold that is not dismissed gives back the signals a dismissal kept.
    const TerminationHold undismissed;
    takeLeftovers();
  }
};

TEST_F(TerminationHoldTest, DismissReportsWhatItTakesAndLeavesNoneWaiting) {
  struct Case {
    const char* name;
    std::vector<int> before;    // sent while the hold lives, before dismiss
    std::vector<int> atTake;    // sent by the seam, as dismiss is about to take
    std::vector<int> reported;  // any of these is right
  };
  const Case cases[] = {
      {"none", {}, {}, {0}},
      {"one before", {SIGTERM}, {}, {SIGTERM}},
      {"one at the last moment", {}, {SIGTERM}, {SIGTERM}},
      {"a hangup at the last moment", {}, {SIGHUP}, {SIGHUP}},
      {"two at once", {SIGHUP}, {SIGTERM}, {SIGHUP, SIGTERM}},
      {"two at the last moment", {}, {SIGQUIT, SIGUSR1}, {SIGQUIT, SIGUSR1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reported = -1;
    int waitingAfter = -1;
    {
      const TerminationHold hold;
      for (const int signal : c.before) ::raise(signal);
      gToSend = c.atTake;
      TerminationHold::beforeDismissTakes = sendNext;
      reported = TerminationHold::dismiss();
      waitingAfter = TerminationHold::pending();
      takeLeftovers();
    }
    EXPECT_TRUE(std::find(c.reported.begin(), c.reported.end(), reported) != c.reported.end())
        << "reported " << reported;
    EXPECT_EQ(waitingAfter, 0);
  }
}

TEST_F(TerminationHoldTest, ASignalHeldAndNotDismissedIsStillWaitingForTheHoldsEnd) {
  const TerminationHold hold;
  EXPECT_EQ(TerminationHold::pending(), 0);
  ::raise(SIGTERM);
  EXPECT_EQ(TerminationHold::pending(), SIGTERM);
  EXPECT_EQ(TerminationHold::dismiss(), SIGTERM);
  EXPECT_EQ(TerminationHold::pending(), 0);
  // Dismissed: nothing is left to end this process when the hold goes.
  takeLeftovers();
}

// Whether SIGTERM is blocked in this thread now.
bool termBlocked() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGTERM) == 1;
}

TEST_F(TerminationHoldTest, AfterADismissalASignalWaitsUntilTheNextHoldsWorkIsDone) {
  ASSERT_FALSE(termBlocked());
  {
    const TerminationHold saved;
    EXPECT_EQ(TerminationHold::dismiss(), 0);
  }
  // The work is done: a signal now would end the run as if killed before
  // it; it waits instead, and this process goes on.
  EXPECT_TRUE(termBlocked());
  ::raise(SIGTERM);
  {
    const TerminationHold next;
    // The next work sees it as one that came during it.
    EXPECT_EQ(TerminationHold::pending(), SIGTERM);
    takeLeftovers();
  }
  // Not dismissed: the next hold's end gives the signals back.
  EXPECT_FALSE(termBlocked());
  {
    const TerminationHold outer;
    {
      const TerminationHold inner;
      EXPECT_EQ(TerminationHold::dismiss(), 0);
    }
  }
  EXPECT_TRUE(termBlocked());
  { const TerminationHold undismissed; }
  EXPECT_FALSE(termBlocked());
}

}  // namespace
}  // namespace console
