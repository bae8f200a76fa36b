// A scenario stream whose service sends one line without end: the stream
// fails as a broken connection once the line passes its bound, while the
// service is still sending, and the memory the read took stays bounded
// (the peak resident size of a child process).
#include "core/error/app_exceptions.h"
#include "features/agent_plugins/infrastructure/agent_sse_decoder.h"
#include "tests/features/agent_plugins/infrastructure/agent_api_service_fixture.h"
#include "tests/support/peak_memory_child.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

class AgentStreamLineBoundTest : public AgentApiServiceFixture {};

TEST_F(AgentStreamLineBoundTest, AnEndlessLineFailsTheStreamWithBoundedMemory) {
    if (inPeakChild()) {
        // Ten times the bound, then the service holds the connection open.
        const QByteArray line = "data: " + QByteArray(10 * kEventStreamLineLimit, 'x');
        service().script({.method = "POST",
                          .path = "/api/llm/agent/single-action-analysis",
                          .body = line,
                          .contentType = "text/event-stream",
                          .stallAfterBytes = line.size(),
                          .stallMs = 120000});
        reportPeak([&] {
            QString failure = QStringLiteral("no failure");
            const QString text = analysis(QStringLiteral("a1"), &failure);
            return (QString::number(text.size()) + QLatin1Char(' ') + failure).toStdString();
        });
        return;
    }
    const PeakReport report = runPeakChild();
    ASSERT_TRUE(report.reported) << "the child ended before the stream did";
    // Broken like a lost connection, the request is kept to be settled by its id.
    EXPECT_EQ(report.outcome, "0 智能体连接中断，请检查网络后重试；恢复信息已保留，重新进入时会继续查询原结果。");
    EXPECT_LT(report.growthBytes, 8 * kEventStreamLineLimit) << report.growthBytes / kMiB << " MiB";
}

}  // namespace
}  // namespace verdane::test
