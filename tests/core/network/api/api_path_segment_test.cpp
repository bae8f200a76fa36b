// Ids placed in request paths through apiPathSegment and sent over HTTPS to the
// local test service: an id that could name another endpoint is refused before
// any request; every other id reaches exactly one segment of the endpoint it
// was meant for.
#include "core/network/api/api_path_segment.h"

#include "core/error/app_exceptions.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ApiPathSegmentTest : public TestServiceTest {};

TEST_F(ApiPathSegmentTest, HostileIdsStayInsideTheirSegmentOrAreRefused) {
    struct Case {
        const char* name;
        QString id;
        std::optional<QString> segment;  // what the helper gives; none when it refuses the id
        QString received = {};           // the segment as the service receives it
    };
    const QString longId = QStringLiteral("a.").repeated(2000);
    const Case cases[] = {
        {"plain id", QStringLiteral("goal-7_x~Z"), QStringLiteral("goal-7_x~Z"), QStringLiteral("goal-7_x~Z")},
        {"dot dot", QStringLiteral(".."), std::nullopt},
        {"dot", QStringLiteral("."), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"line feed", QStringLiteral("a\nb"), std::nullopt},
        {"trailing line feed", QStringLiteral("a\n"), std::nullopt},
        {"tab", QStringLiteral("\t"), std::nullopt},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
        {"delete",
         QStringLiteral("a\x7f"
                        "b"),
         std::nullopt},
        {"C1 next line", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), std::nullopt},
        {"encoded dot dot", QStringLiteral("%2E%2E"), QStringLiteral("%252E%252E"), QStringLiteral("%252E%252E")},
        // The address keeps an encoded "." as "."; a segment of three dots is no dot segment.
        {"three dots", QStringLiteral("..."), QStringLiteral("%2E%2E%2E"), QStringLiteral("...")},
        {"slash", QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("a%2Fb")},
        {"dot dot between slashes", QStringLiteral("/../"), QStringLiteral("%2F%2E%2E%2F"), QStringLiteral("%2F..%2F")},
        {"question mark", QStringLiteral("a?b"), QStringLiteral("a%3Fb"), QStringLiteral("a%3Fb")},
        {"hash", QStringLiteral("a#b"), QStringLiteral("a%23b"), QStringLiteral("a%23b")},
        {"space and non-ASCII", QStringLiteral("a \u00E9"), QStringLiteral("a%20%C3%A9"), QStringLiteral("a%20%C3%A9")},
        {"4,000 characters", longId, QStringLiteral("a%2E").repeated(2000), longId},
    };
    ServiceChain chain(service().url("/api"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const auto detail = [&chain](const QString& id) {
            return chain.client->get(QStringLiteral("/records/") + apiPathSegment(id) + QStringLiteral("/detail"));
        };
        if (!c.segment) {
            try {
                await(detail(c.id));
                ADD_FAILURE() << "the id was sent";
            } catch (const ValidationException& refusal) {
                EXPECT_EQ(refusal.message(), QStringLiteral("请求路径中的标识无效，请求未发送"));
            }
            EXPECT_TRUE(service().requests().isEmpty());
            continue;
        }
        EXPECT_EQ(apiPathSegment(c.id), *c.segment);
        const QString path = QStringLiteral("/api/records/") + c.received + QStringLiteral("/detail");
        service().script({.path = path, .envelope = Envelope{.data = Json::object()}});
        EXPECT_EQ(await(detail(c.id)).statusCode, 200);
        const QList<RecordedRequest> requests = service().requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().path, path);
    }
}

}  // namespace
}  // namespace verdane::test
