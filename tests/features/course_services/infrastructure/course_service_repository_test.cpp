// The course-service repository against the test service: its reads, and the
// journal of its two writes through refusals, lost answers and replays.
#include "features/course_services/application/course_service_providers.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace verdane::test {
namespace {

// The 7 and 31 in the path are the summary and term ids, and the journal key below is built from
// the same two numbers.
const QString kSummaryPath = QStringLiteral("/api/team-summaries/7/terms/31/submission");
const QString kSummaryKey = QStringLiteral("summary:7:31");

class CourseServiceRepositoryTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        repository = container().read(courseServiceRepositoryProvider);
    }

    // Has no request id, since the repository adds one when it sends. Comparing against this body
    // later shows that nothing else was added.
    static Json summaryBody() {
        return Json{{"expectedVersion", 0}, {"action", "SAVE_DRAFT"}, {"answers", {{"note", "served"}}}};
    }
    // The answer names the signed-in user and the ids of the request. These have to agree, or the
    // repository refuses the answer and keeps its record.
    static Json summaryAnswer() {
        return Json{{"submissionId", "ts-1"}, {"userId", "u1"}, {"summaryId", 7}, {"termId", 31}, {"version", 1},
                    {"status", "DRAFT"}};
    }
    // Sets up one answer, used by a single request. The defaults give a null data and a null error
    // code, so a refusal without a code is simply a status on its own.
    void answerSummary(int status, Json data = nullptr, Json errorCode = nullptr) {
        service().script({.method = "POST",
                          .path = kSummaryPath,
                          .times = 1,
                          .status = status,
                          .envelope = Envelope{.code = status, .message = status == 200 ? "success" : "refused",
                                               .data = std::move(data), .errorCode = std::move(errorCode)}});
    }
    // Prepares a successful answer but drops it before the first byte, leaving the client unsure
    // whether the write was applied.
    void loseSummaryAnswer() {
        service().script({.method = "POST", .path = kSummaryPath, .times = 1,
                          .envelope = Envelope{.data = summaryAnswer()}, .dropAfterBytes = 0});
    }
    // Shows the pending record of a key; an empty result means that the write is settled or was
    // released.
    std::optional<Json> record(const QString& key = kSummaryKey) { return await(repository->pending(key)); }
    // Collects the request ids in the order of sending, so replays can be compared with the
    // original and blocked calls show up as no extra id.
    QStringList sentRequestIds() {
        QStringList ids;
        for (const RecordedRequest& request : service().requests(QStringLiteral("POST"), kSummaryPath)) {
            ids << json::toQt(request.json()["requestId"].get<std::string>());
        }
        return ids;
    }
    // Passes on only the service refusal type. Format errors escape on purpose, because the tests
    // check those separately with their own handlers.
    template <typename Call>
    std::optional<UserApiException> refusalOf(Call call) {
        try {
            call();
        } catch (const UserApiException& error) {
            return error;
        }
        return std::nullopt;
    }

    std::shared_ptr<CourseServiceRepository> repository;
};

TEST_F(CourseServiceRepositoryTest, ASummaryIsSentWithItsRequestIdAndLeavesNoRecord) {
    answerSummary(200, summaryAnswer());
    const Json answer = await(repository->sendSummary(7, 31, summaryBody()));
    EXPECT_EQ(answer["submissionId"], "ts-1");
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("POST"), kSummaryPath);
    ASSERT_EQ(sent.size(), 1);
    Json body = sent[0].json();
    const QString requestId = json::toQt(body["requestId"].get<std::string>());
    // A malformed id parses to a null UUID, whose version is not Random, so this one check covers
    // both the format and the kind.
    EXPECT_EQ(QUuid::fromString(requestId).version(), QUuid::Random);
    // The id differs on each run, so it is taken out before the rest of the body is compared.
    body.erase("requestId");
    EXPECT_EQ(body, summaryBody()) << "only expectedVersion, action and answers besides the request id";
    EXPECT_EQ(record(), std::nullopt);
}

// The first attempt's refusal decides whether the record may be dropped.
TEST_F(CourseServiceRepositoryTest, FirstAttemptRefusals) {
    struct Case {
        int status;
        Json errorCode;
        bool rejected;
    };
    // A first refusal frees the record only when it is a 409 or 422 with an error code that
    // settles the matter. A request conflict, a 409 without a code, a 500 and a 429 all leave the
    // outcome open, so their records can only be recovered.
    const Case cases[] = {
        {409, "X", true},
        {422, "TEAM_SUMMARY_CLOSED", true},
        {409, "TEAM_SUMMARY_REQUEST_CONFLICT", false},
        {409, nullptr, false},
        {500, "X", false},
        {429, "X", false},
    };
    for (const Case& c : cases) {
        // Each round must clear its record before the next, because a pending record would stop
        // the next send before it reaches the service.
        answerSummary(c.status, nullptr, c.errorCode);
        const auto refusal = refusalOf([&] { await(repository->sendSummary(7, 31, summaryBody())); });
        ASSERT_TRUE(refusal) << c.status;
        EXPECT_EQ(refusal->statusCode(), c.status);
        const std::optional<Json> kept = record();
        ASSERT_TRUE(kept) << "the journal keeps every refused request";
        EXPECT_EQ((*kept)["attempts"], 1);
        EXPECT_EQ((*kept)["rejected"], c.rejected) << c.status << " " << c.errorCode;
        if (c.rejected) {
            // The code is kept in the record, so the reason for the rejection is still known after
            // the call has failed.
            EXPECT_EQ((*kept)["errorCode"], c.errorCode);
            await(repository->releaseRejected(kSummaryKey));
            EXPECT_EQ(record(), std::nullopt);
        } else {
            // An open outcome cannot be thrown away. Releasing it would allow a second write while
            // the first may already have been applied.
            const auto release = refusalOf([&] { await(repository->releaseRejected(kSummaryKey)); });
            ASSERT_TRUE(release);
            EXPECT_EQ(release->message(), QStringLiteral("请先恢复上次操作结果"));
            answerSummary(200, summaryAnswer());
            // A successful replay settles the record, which is the way out for cases that cannot
            // be released.
            await(repository->recover(kSummaryKey));
            EXPECT_EQ(record(), std::nullopt);
        }
    }
}

TEST_F(CourseServiceRepositoryTest, ALostAnswerIsReplayedWithTheSameRequestId) {
    loseSummaryAnswer();
    const auto lost = refusalOf([&] { await(repository->sendSummary(7, 31, summaryBody())); });
    ASSERT_TRUE(lost);
    // The attempt is counted although no answer came back, and the record is not marked as
    // rejected.
    EXPECT_EQ((*record())["attempts"], 1);
    EXPECT_EQ((*record())["rejected"], false);

    // The same write again is stopped by the pending record before it is sent. The refusal carries
    // RECOVER_ORIGINAL, which tells the caller to replay the first request instead.
    const auto again = refusalOf([&] { await(repository->sendSummary(7, 31, summaryBody())); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message(), QStringLiteral("请先恢复上次操作结果"));
    EXPECT_EQ((*again->data())["recovery"], "RECOVER_ORIGINAL");
    EXPECT_EQ(sentRequestIds().size(), 1) << "a second write of the same summary sends nothing";

    // A replay refused after a lost answer may meet the first request's effect: it stays replay-only.
    answerSummary(422, nullptr, "X");
    EXPECT_TRUE(refusalOf([&] { await(repository->recover(kSummaryKey)); }));
    // The count moves to 2 but rejected stays false. The same kind of refusal on a first attempt
    // would have set it to true; here an earlier attempt is still unaccounted for.
    EXPECT_EQ((*record())["attempts"], 2);
    EXPECT_EQ((*record())["rejected"], false);
    EXPECT_EQ(refusalOf([&] { await(repository->releaseRejected(kSummaryKey)); })->message(),
              QStringLiteral("请先恢复上次操作结果"));

    answerSummary(200, summaryAnswer());
    EXPECT_EQ(await(repository->recover(kSummaryKey))["submissionId"], "ts-1");
    const QStringList ids = sentRequestIds();
    // Three requests reached the service: the lost one, the refused replay and the accepted
    // replay. The blocked second send is not among them.
    ASSERT_EQ(ids.size(), 3);
    // A fresh id on a replay could make the service apply the write twice, so both replays must
    // repeat the first one.
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_EQ(ids[2], ids[0]);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(CourseServiceRepositoryTest, ARefusedRecordStaysReleasableWhileEachReplayIsRefused) {
    // Both attempts get a clear refusal, so no attempt can have been applied and the record may
    // still be released.
    answerSummary(409, nullptr, "X");
    EXPECT_TRUE(refusalOf([&] { await(repository->sendSummary(7, 31, summaryBody())); }));
    answerSummary(409, nullptr, "X");
    EXPECT_TRUE(refusalOf([&] { await(repository->recover(kSummaryKey)); }));
    EXPECT_EQ((*record())["attempts"], 2);
    await(repository->releaseRejected(kSummaryKey));
    EXPECT_EQ(record(), std::nullopt);

    // The same start with another ending: the first attempt is refused, then the replay loses its
    // answer. That one uncertain attempt is enough to take back the right to release.
    answerSummary(409, nullptr, "X");
    EXPECT_TRUE(refusalOf([&] { await(repository->sendSummary(7, 31, summaryBody())); }));
    loseSummaryAnswer();
    EXPECT_TRUE(refusalOf([&] { await(repository->recover(kSummaryKey)); }));
    EXPECT_TRUE(refusalOf([&] { await(repository->releaseRejected(kSummaryKey)); }))
        << "the lost replay may have been applied";
    EXPECT_TRUE(record());
}

TEST_F(CourseServiceRepositoryTest, AnAnswerOfAnotherRequestKeepsTheRecord) {
    // Only the user id differs; the summary and term still match. The answer has status 200 and is
    // refused all the same.
    Json other = summaryAnswer();
    other["userId"] = "u2";
    answerSummary(200, other);
    try {
        await(repository->sendSummary(7, 31, summaryBody()));
        ADD_FAILURE() << "accepted";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("响应与原请求不一致，请查询原请求结果"));
    }
    // A mismatched answer says nothing certain about this write, so the record is kept and not
    // marked as rejected.
    EXPECT_EQ((*record())["rejected"], false);
    // A list in place of an object fails earlier, while the data is read, which is why another
    // exception type is expected. The record survives this too.
    answerSummary(200, Json::array());
    EXPECT_THROW(await(repository->recover(kSummaryKey)), DataFormatException);
    EXPECT_TRUE(record());
}

TEST_F(CourseServiceRepositoryTest, OneOperationAtATimePerKey) {
    // The delay keeps the first request open long enough for the second call to meet it.
    service().script({.method = "POST", .path = kSummaryPath, .times = 1, .envelope = Envelope{.data = summaryAnswer()},
                      .delayMs = 300});
    // The task is started without waiting, so the recovery below runs while the send is still in
    // progress.
    auto first = startTask(repository->sendSummary(7, 31, summaryBody()));
    const auto busy = refusalOf([&] { await(repository->recover(kSummaryKey)); });
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->message(), QStringLiteral("上次操作正在处理中，请稍候"));
    // The first write has to finish before the counts are read and before the key is free for
    // another operation.
    finish(first);
    EXPECT_FALSE(first.error());
    EXPECT_EQ(sentRequestIds().size(), 1);
    // The finished write removed its record, so the same recovery now fails for a different
    // reason: there is nothing left to replay.
    EXPECT_EQ(refusalOf([&] { await(repository->recover(kSummaryKey)); })->message(), QStringLiteral("本机原请求不存在"));
    // Releasing a key without a record does nothing and does not throw, so callers need not check
    // first.
    EXPECT_NO_THROW(await(repository->releaseRejected(kSummaryKey)));
}

TEST_F(CourseServiceRepositoryTest, DamagedRecordsAreNeverSent) {
    const auto documents = repository->documents();
    // The key says summary 7 while the body says 8. Sending this would write to a summary other
    // than the one the key stands for.
    Json moved{{"schema", 1}, {"key", "summary:7:31"}, {"kind", "SUMMARY"}, {"requestId", "r"},
               {"body", {{"summaryId", 8}, {"termId", 31}}}, {"attempts", 1}, {"rejected", false}, {"createdAt", 1}};
    // The record is put straight into the document store, because the repository's own sends would
    // not produce one like it.
    await(documents->put(QStringLiteral("course_service_pending"), kSummaryKey, moved));
    EXPECT_THROW(await(repository->recover(kSummaryKey)), FormatException);
    Json unknown = moved;
    unknown["kind"] = "OTHER";
    // The key is changed along with the document name so that the two agree.
    unknown["key"] = "feedback:x";
    await(documents->put(QStringLiteral("course_service_pending"), QStringLiteral("feedback:x"), unknown));
    EXPECT_THROW(await(repository->recover(QStringLiteral("feedback:x"))), FormatException);
    // Both write paths are checked, so a damaged record is not sent to the other endpoint either.
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), kSummaryPath).isEmpty());
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/ai-feedback")).isEmpty());
    // The check comes before the attempt is counted, so the stored record is left as it was found.
    EXPECT_EQ((*record())["attempts"], 1) << "a record that fails its check is not counted";
}

TEST_F(CourseServiceRepositoryTest, ReadsAskForPagesOfTwentyAndEncodeIds) {
    const Json page{{"content", Json::array()}, {"last", true}};
    // The three lists share one page form. A script matches the full query, so a different page
    // size would miss it.
    for (const char* path : {"/api/service-points/entries", "/api/team-summaries/submissions", "/api/ai-feedback"}) {
        service().script({.path = QString::fromLatin1(path) + QStringLiteral("?page=2&size=20"),
                          .envelope = Envelope{.data = page}});
    }
    EXPECT_EQ(await(repository->ledger(2)), page);
    EXPECT_EQ(await(repository->submissions(2)), page);
    EXPECT_EQ(await(repository->feedbacks(2)), page);

    // The slash in the id is sent as %2F; left as it is, it would split the id into two path
    // segments.
    service().script({.path = QStringLiteral("/api/team-summaries/submissions/a%2Fb"),
                      .envelope = Envelope{.data = {{"submissionId", "a/b"}}}});
    EXPECT_EQ(await(repository->submission(QStringLiteral("a/b")))["submissionId"], "a/b");
    // The space is sent as %20, and the absent first argument adds nothing to the query, so
    // invocationId stands there alone.
    service().script({.path = QStringLiteral("/api/ai-feedback/target?invocationId=i%201"),
                      .envelope = Envelope{.data = {{"responsibility", "COURSE"}}}});
    EXPECT_EQ(await(repository->target(std::nullopt, QStringLiteral("i 1")))["responsibility"], "COURSE");

    // This read expects a list, and an object in its place is refused with a message of its own
    // instead of being read as an empty list.
    service().script({.path = QStringLiteral("/api/team-summaries"), .envelope = Envelope{.data = {{"a", 1}}}});
    try {
        await(repository->available());
        ADD_FAILURE() << "an object read as a list";
    } catch (const DataFormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("缺少列表数据"));
    }
}

}  // namespace
}  // namespace verdane::test
