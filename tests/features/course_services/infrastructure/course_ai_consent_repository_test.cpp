// The course AI consent repository against the test service: quotes, the
// confirm and decline requests, and the journal through refusals and replays.
#include "features/course_services/application/course_service_providers.h"

#include "core/error/platform_errors.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

const QString kEssay = QStringLiteral("c-essay");
const QString kConfirmPath = QStringLiteral("/api/course-ai-consents/c-essay/confirm");
const QString kDeclinePath = QStringLiteral("/api/course-ai-consents/c-essay/decline");

class CourseAiConsentRepositoryTest : public SignedInAppTest {
protected:
    // The clock override is handed over while the app opens, before the repository is read, so the
    // repository is built on the test's clock. The lambda captures this and reads the member at
    // each call; assigning clock later therefore moves the time the repository sees.
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1"),
                 .overrides = {courseServiceClockProvider.overrideWithValue(
                     std::make_shared<std::function<qint64()>>([this] { return clock; }))}});
        repository = container().read(courseAiConsentRepositoryProvider);
    }
    // Reads the journal entry for the one consent these tests use. An empty result means that no
    // confirm is waiting to be settled.
    std::optional<Json> record() { return await(repository->journal().get(kEssay)); }
    // Returns the refusal, or nothing when the call succeeds. Exceptions of other types pass
    // through and fail the test, so a format error cannot be mistaken for a refusal.
    template <typename Call>
    std::optional<UserApiException> refusalOf(Call call) {
        try {
            call();
        } catch (const UserApiException& error) {
            return error;
        }
        return std::nullopt;
    }
    // The script is used up by one request, so a refusal must be set up before each send that
    // should meet one. The status goes into both the HTTP answer and the envelope.
    void refuseConfirm(int status, const char* code) {
        service().script({.method = "POST", .path = kConfirmPath, .times = 1, .status = status,
                          .envelope = Envelope{.code = status, .message = "refused", .errorCode = code}});
    }

    // Starts at the real time, so a fresh quote is still valid until a test moves the clock.
    qint64 clock = QDateTime::currentMSecsSinceEpoch();
    std::shared_ptr<CourseAiConsentRepository> repository;
};

TEST_F(CourseAiConsentRepositoryTest, ListsReadsAndConfirmsAgainstTheQuote) {
    const CourseAiConsentPage first = await(repository->list(1));
    ASSERT_EQ(first.content.size(), 3);
    EXPECT_TRUE(first.last);
    // The size of 30 is chosen by the repository; the caller passes only the page number.
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/course-ai-consents")).last().query,
              QStringLiteral("page=1&size=30"));

    const CourseAiQuote quote = await(repository->quote(kEssay));
    EXPECT_EQ(quote.maximumCharge(), 12.5);
    const CourseAiConsent confirmed = await(repository->confirm(kEssay, quote));
    EXPECT_EQ(confirmed.status(), QStringLiteral("PENDING"));
    // A confirm that is answered normally removes its own journal entry, so nothing is left to
    // recover.
    EXPECT_EQ(record(), std::nullopt);

    const RecordedRequest sent = service().requests(QStringLiteral("POST"), kConfirmPath).last();
    // A confirm sends the version in its body, unlike a decline, which sends it in the If-Match
    // header.
    EXPECT_FALSE(sent.hasHeader("If-Match"));
    const Json body = sent.json();
    // The count proves that nothing beyond the four members checked below is sent. The accepted
    // maximum is the quote's own charge of 12.5.
    EXPECT_EQ(body.size(), 4);
    EXPECT_EQ(body["quoteId"], json::toStd(quote.id()));
    EXPECT_EQ(body["version"], 1);
    EXPECT_EQ(body["maximumAcceptedCharge"], 12.5);
    EXPECT_TRUE(body["requestId"].is_string());
}

TEST_F(CourseAiConsentRepositoryTest, AnExpiredQuoteSendsNothing) {
    const CourseAiQuote quote = await(repository->quote(kEssay));
    // The clock is set to the expiry instant itself, not past it: a quote is already expired at
    // expiresAt.
    clock = quote.expiresAt();
    const auto refusal = refusalOf([&] { await(repository->confirm(kEssay, quote)); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message(), QStringLiteral("报价已过期或状态已变化，请重新查看费用"));
    // The expiry is caught before sending and leaves no journal entry, so the user can ask for a
    // new quote without a recovery first.
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), kConfirmPath).isEmpty());
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(CourseAiConsentRepositoryTest, ADeclineCarriesIfMatchAndNoBody) {
    const CourseAiConsent consent = await(repository->get(kEssay));
    const CourseAiConsent declined = await(repository->decline(consent));
    EXPECT_EQ(declined.status(), QStringLiteral("DECLINED"));
    const RecordedRequest sent = service().requests(QStringLiteral("POST"), kDeclinePath).last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("1"));
    EXPECT_TRUE(sent.body.isEmpty());
    // The consent returned by the first decline has the status DECLINED, and declining it again is
    // refused.
    const auto again = refusalOf([&] { await(repository->decline(declined)); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message(), QStringLiteral("服务状态已变化，请刷新"));
}

TEST_F(CourseAiConsentRepositoryTest, RefusalsOfTheFirstSendAndOfReplays) {
    struct Case {
        int status;
        const char* code;
        bool rejected;
    };
    // A first refusal is final only when status and code both say so. An unknown code with 400 is
    // not enough, nor is a known code with 500, since the confirm may then have taken effect.
    const Case cases[] = {
        {409, "COURSE_AI_PRICE_CHANGED", true},
        {400, "COURSE_AI_VIP_REQUIRED", true},
        {400, "SOMETHING_ELSE", false},
        {500, "COURSE_AI_PRICE_CHANGED", false},
    };
    // Each round has to end with an empty journal, because a leftover record would block the quote
    // at the start of the next one.
    for (const Case& c : cases) {
        const CourseAiQuote quote = await(repository->quote(kEssay));
        refuseConfirm(c.status, c.code);
        EXPECT_TRUE(refusalOf([&] { await(repository->confirm(kEssay, quote)); }));
        ASSERT_TRUE(record()) << c.code;
        EXPECT_EQ((*record())["attempts"], 1);
        EXPECT_EQ((*record())["rejected"], c.rejected) << c.status << " " << c.code;
        // Any kept record blocks a new quote, rejected or not, so a second confirm cannot be
        // prepared while the first is unsettled.
        const auto blocked = refusalOf([&] { await(repository->quote(kEssay)); });
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->message(), QStringLiteral("请先恢复上次确认结果"));
        if (c.rejected) {
            // A rejected record is dropped by the next recovery, which shows the consent as it stands.
            EXPECT_EQ(await(repository->recover(kEssay)).status(), QStringLiteral("AWAITING_CONFIRMATION"));
            EXPECT_EQ(record(), std::nullopt);
        } else {
            // An uncertain record passes through three recoveries here: already confirmed leaves
            // rejected at false, an expired quote sets it to true, and the last one drops the
            // record.
            refuseConfirm(409, "COURSE_AI_ALREADY_CONFIRMED");
            EXPECT_TRUE(refusalOf([&] { await(repository->recover(kEssay)); }));
            EXPECT_EQ((*record())["rejected"], false) << "already confirmed may be this request's own effect";
            // A terminal refusal of a replay while the consent still awaits: the request can never pass.
            refuseConfirm(409, "COURSE_AI_QUOTE_EXPIRED");
            EXPECT_TRUE(refusalOf([&] { await(repository->recover(kEssay)); }));
            EXPECT_EQ((*record())["rejected"], true);
            EXPECT_EQ(await(repository->recover(kEssay)).status(), QStringLiteral("AWAITING_CONFIRMATION"));
            EXPECT_EQ(record(), std::nullopt) << "quote is usable again";
        }
    }
}

TEST_F(CourseAiConsentRepositoryTest, ALostConfirmIsReplayedAndSettled) {
    const CourseAiQuote quote = await(repository->quote(kEssay));
    // The answer is cut before its first byte, so the client cannot tell whether the confirm was
    // applied.
    service().script({.method = "POST", .path = kConfirmPath, .times = 1, .envelope = Envelope{.data = nullptr},
                      .dropAfterBytes = 0});
    EXPECT_TRUE(refusalOf([&] { await(repository->confirm(kEssay, quote)); }));
    ASSERT_TRUE(record());
    // Recovery sends the confirm again, and the successful answer settles the journal.
    const CourseAiConsent recovered = await(repository->recover(kEssay));
    EXPECT_EQ(recovered.status(), QStringLiteral("PENDING"));
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("POST"), kConfirmPath);
    // The size is asserted before indexing, since reading past the end of the list would be
    // invalid.
    ASSERT_EQ(sent.size(), 2);
    // Both sends carry the same request id, which lets the service see the second as a repeat and
    // not as a new confirm.
    EXPECT_EQ(sent[0].json()["requestId"], sent[1].json()["requestId"]);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(CourseAiConsentRepositoryTest, ListPagesWithoutABooleanLastFail) {
    // The null value stands for leaving the member out altogether; the text "true" covers a member
    // of the wrong type.
    for (const Json& last : {Json(), Json("true")}) {
        Json page{{"content", Json::array()}};
        if (!last.is_null()) {
            page["last"] = last;
        }
        service().script({.path = QStringLiteral("/api/course-ai-consents?page=1&size=30"), .times = 1,
                          .envelope = Envelope{.data = page}});
        try {
            await(repository->list(1));
            // Without this line a page that was accepted would let the test pass in silence.
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("课程服务分页无效"));
        }
    }
}

}  // namespace
}  // namespace verdane::test
