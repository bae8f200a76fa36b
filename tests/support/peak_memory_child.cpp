/*
 * The parent starts its own executable again with an environment variable set and a filter for the
 * running test. The child sees the variable, measures the step through Linux's /proc and prints
 * one marked line, which the parent finds in the captured output. Both sides rely on the same
 * variable, mark and line layout, so a change to one needs the other.
 */
#include "tests/support/peak_memory_child.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>

namespace verdane::test {
namespace {

const char* const kChildVariable = "VERDANE_PEAK_CHILD";
// The trailing space is part of the mark, so cutting off its length leaves the number first.
const QByteArray kReportMark = "@peak-report ";

// A "Vm…:   1234 kB" line of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            // "VmRSS:   1234 kB" becomes "1234 kB", then 1234, then 1263616 bytes.
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// Sets the peak resident size back to the present one.
bool forgetPeak() {
    // Writing 5 to clear_refs is the kernel's request for resetting VmHWM.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

}  // namespace

bool inPeakChild() { return qEnvironmentVariableIsSet(kChildVariable); }

void reportPeak(const std::function<std::string()>& step) {
    // A peak left by the set-up could hide the step's growth, so nothing is reported without a
    // reset.
    if (!forgetPeak()) {
        ADD_FAILURE() << "the peak resident size cannot be reset";
        return;
    }
    const qint64 before = statusBytes("VmRSS");
    std::string outcome = step();
    const qint64 peak = statusBytes("VmHWM");
    // The parent splits the output at line breaks, so the outcome must stay on one line.
    for (char& c : outcome) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // The leading line break puts the mark at the start of a line even after unfinished output.
    std::printf("\n%s%lld %s\n", kReportMark.constData(), static_cast<long long>(peak - before), outcome.c_str());
    std::fflush(stdout);
}

PeakReport runPeakChild() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For a parameterised test this includes the prefix and index, so only that instance runs.
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the variable the child would take the parent's path and start a child itself.
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    PeakReport report;
    // A child that fails to start or crashes leaves `reported` false; one that merely exits with
    // failed tests still has its output read.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        return report;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kReportMark)) {
            const QByteArray rest = line.mid(kReportMark.size());
            const qsizetype space = rest.indexOf(' ');
            report.reported = true;
            report.growthBytes = rest.left(space).toLongLong();
            report.outcome = rest.mid(space + 1).toStdString();
        }
    }
    return report;
}

}  // namespace verdane::test
