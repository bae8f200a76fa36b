#pragma once
// How much memory one step of a test takes, measured in a process of its own:
// the test runs itself again as a child (this executable, filtered to the
// same test); the child forgets the peak resident size its set-up reached,
// runs the step and reports the step's outcome with how far the peak rose.
//
//   TEST_P(HostileTest, ...) {
//       if (inPeakChild()) { reportPeak([&] { return outcomeOfTheRead(); }); return; }
//       const PeakReport report = runPeakChild();
//       EXPECT_LT(report.growthBytes, bound);
//   }
#include <QtGlobal>

#include <functional>
#include <string>

namespace verdane::test {

struct PeakReport {
    // Whether the child ran the step to its end and reported.
    bool reported = false;
    // What the step gave (one line).
    std::string outcome;
    // The peak resident size after the step less the resident size before it.
    qint64 growthBytes = 0;
};

// Whether this process is the child that measures.
bool inPeakChild();
// In the child: runs `step` and writes its report for the parent.
void reportPeak(const std::function<std::string()>& step);
// In the parent: the current test run again in a child, and its report.
PeakReport runPeakChild();

}  // namespace verdane::test
