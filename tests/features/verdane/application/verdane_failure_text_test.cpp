// What the home page may show for a caught error: the operation and the
// service's or network's reason, never type names or the client's internals.
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "features/verdane/application/verdane_failure_text.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The table pairs an error with the exact text the page shows: a readable reason survives its
// wrapping, while storage, format and programming faults give way to verdaneUnexpectedFailureText
// after the operation's name, or alone where no operation was named.
TEST(VerdaneFailureTextTest, KeepsReasonsAndDropsInternals) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString shown;
    };
    // Builds "operation: reason", the message a layer makes when it wraps the text of the error
    // below. Passing toString() as the inner part nests the lower error's whole text form, and
    // that is what has to be unwrapped.
    const auto prefixed = [](const char* head, const QString& inner) {
        return QString::fromUtf8(head) + QStringLiteral(": ") + inner;
    };
    const QString serviceSaid = QStringLiteral("承诺不存在");
    // In the first case the operation's name occurs twice, once for each layer, and the expected
    // text has it once, followed by the service's sentence. The network case keeps its line break
    // and bracketed reference unchanged.
    const QList<Case> cases = {
        {"a service refusal through two layers",
         std::make_exception_ptr(ServerException(
             prefixed("完成承诺失败", ServerException(prefixed("完成承诺失败", serviceSaid)).toString()))),
         QStringLiteral("完成承诺失败: 承诺不存在")},
        {"an offline conflict's own message",
         std::make_exception_ptr(BusinessException(QStringLiteral("请先同步承诺，再标记完成"))),
         QStringLiteral("请先同步承诺，再标记完成")},
        {"a network reason keeps its diagnostic reference",
         std::make_exception_ptr(ServerException(
             prefixed("获取行为列表失败",
                      NetworkException(QStringLiteral("连接超时\n[NET_TIMEOUT · 0f8fad5b-d9cb-469f-a165-70867728950e]"))
                          .toString()))),
         QStringLiteral("获取行为列表失败: 连接超时\n[NET_TIMEOUT · 0f8fad5b-d9cb-469f-a165-70867728950e]")},
        {"a storage fault inside a cache failure",
         std::make_exception_ptr(
             CacheException(prefixed("搜索行为失败", QStringLiteral("SQLITE_ERROR: no such column: kw")))),
         QStringLiteral("搜索行为失败: ") + verdaneUnexpectedFailureText},
        {"a programming fault wrapped by the repository",
         std::make_exception_ptr(
             ServerException(prefixed("同步行为完整快照失败", StateError(QStringLiteral("x")).toString()))),
         QStringLiteral("同步行为完整快照失败: ") + verdaneUnexpectedFailureText},
        {"a format fault inside a service failure",
         std::make_exception_ptr(ServerException(prefixed(
             "获取行为详情失败",
             ServerException(prefixed("获取行为详情失败", QStringLiteral("Invalid String type: bool, value: true")))
                 .toString()))),
         QStringLiteral("获取行为详情失败: ") + verdaneUnexpectedFailureText},
        {"a bare client fault", std::make_exception_ptr(ArgumentError(QStringLiteral("page: 必须大于 0"))),
         verdaneUnexpectedFailureText},
        {"something that is no exception of ours", std::make_exception_ptr(std::runtime_error("boom")),
         verdaneUnexpectedFailureText},
        {"not even a std::exception", std::make_exception_ptr(42), verdaneUnexpectedFailureText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdaneFailureText(c.error), c.shown);
        const Failure failure = verdaneFailure(c.error);
        // An assertion, since the next two lines dereference the ServerFailure. Whatever was
        // thrown, even the plain int 42, becomes this kind of failure, with the shown text as its
        // message and no code.
        ASSERT_TRUE(failure.is<ServerFailure>());
        EXPECT_EQ(failure.as<ServerFailure>()->message, c.shown);
        EXPECT_FALSE(failure.as<ServerFailure>()->code);
    }
}

}  // namespace
}  // namespace verdane::test
