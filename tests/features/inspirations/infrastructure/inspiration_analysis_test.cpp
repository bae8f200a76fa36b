// Analyses journaled like writes, their recovery and the discussions they open,
// against the test service's inspiration assistant.
#include "tests/features/inspirations/inspiration_fixture.h"

#include "core/database/database_provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"

namespace verdane::test {
namespace {

// Adds an analysis object that the caller alone holds and a record left with an unfinished
// analysis, the two starting points of the recovery tests.
class InspirationAnalysisTest : public InspirationTest {
protected:
    // The analyses of u1 over the container's database that nothing else
    // holds, their store and assistant client included: what a page lets go of.
    std::shared_ptr<InspirationAnalysis> unheldAnalysis() {
        // The HTTP client and database are shared with the container, so what this analysis writes
        // to the journal can be seen by the fixture's own checks.
        const std::shared_ptr<ApiClient> client = container().read(apiClientProvider);
        const auto unheld =
            InspirationStore::make(client->httpClient(), QStringLiteral("u1"), container().read(databaseProvider));
        // Only the returned pointer keeps the analysis alive, so dropping it ends the object.
        return std::make_shared<InspirationAnalysis>(
            unheld, std::make_shared<InspirationReads>(unheld),
            std::make_shared<AiAgentApiService>(client, container().read(diagnosticStoreProvider), QStringLiteral("u1")));
    }

    // A record whose confirmed analysis stream broke off: its journal entry stays for a recovery.
    InspirationRecord analysisCutMidStream() {
        // The order matters: the start writes the journal entry, the plan then breaks the stream,
        // and only the run opens that stream.
        const InspirationRecord record = seedRecord(QStringLiteral("cut me"));
        const InspirationMetadata metadata = await(reads()->metadata());
        await(analyses()->startAnalysis(record, metadata));
        service().setState(QStringLiteral("ai_stream_plan"), Json{{"times", 1}, {"cutAfterEvent", 2}, {"cutBytes", 3}});
        // The callback ignores the events, because this helper needs the failure and not the text
        // received before it.
        EXPECT_FALSE(
            failureMessage([&] { await(analyses()->runAnalysis(record.id(), [](const AiStreamEvent&) {})); }).isEmpty());
        EXPECT_TRUE(entry(QStringLiteral("analysis:") + record.id()));
        return record;
    }
};

TEST_F(InspirationAnalysisTest, AConfirmedAnalysisStreamsOpensADiscussionAndCompletes) {
    const InspirationRecord record = seedRecord(QStringLiteral("an idea to analyse"), QStringLiteral("Idea"));
    const InspirationMetadata metadata = await(reads()->metadata());
    // Without an enabled analysis the rest of the test would have nothing to confirm, so it stops
    // here.
    ASSERT_TRUE(metadata.analysisEnabled());

    // The confirmed settings must be the same text, key order included.
    Json reordered = metadata.json();
    Json analysis = Json::object();
    for (auto it = metadata.json()["analysis"].items().begin(); it != metadata.json()["analysis"].items().end(); ++it) {
        analysis[it.key()] = it.value();
    }
    Json reversed = Json::object();
    // Putting each key in front of the earlier ones reverses them: a, b, c is collected as c, b,
    // a. The values stay equal, so only the order can cause the refusal below.
    std::vector<std::string> keys;
    for (const auto& [key, value] : analysis.items()) {
        keys.insert(keys.begin(), key);
    }
    for (const std::string& key : keys) {
        reversed[key] = analysis[key];
    }
    // Replaces the value under an existing key, so the analysis settings are the only part whose
    // order changes.
    reordered["analysis"] = reversed;
    EXPECT_EQ(
        failureMessage([&] { await(analyses()->startAnalysis(record, InspirationMetadata::fromJson(reordered))); }),
        QStringLiteral("助手或费用配置已变化，请重新查看并确认"));
    // The refusal comes before anything is journaled, so the start below is not blocked by a
    // leftover entry.
    EXPECT_FALSE(entry(QStringLiteral("analysis:") + record.id()));

    // The unchanged metadata is accepted and leaves an open entry. A second start is then refused
    // until that entry is settled, so one record cannot have two analyses under way.
    await(analyses()->startAnalysis(record, metadata));
    EXPECT_EQ(failureMessage([&] { await(analyses()->startAnalysis(record, metadata)); }),
              QStringLiteral("请先恢复上次操作结果"));
    QString streamed;
    // Only message events with content add to the answer. The content is optional and must be
    // tested before it is read.
    await(analyses()->runAnalysis(record.id(), [&](const AiStreamEvent& event) {
        if (event.type == QLatin1String("message") && event.content) {
            streamed += *event.content;
        }
    }));
    EXPECT_FALSE(streamed.isEmpty());
    // A stream that ran to its end removes its own entry, with no recovery needed.
    EXPECT_FALSE(entry(QStringLiteral("analysis:") + record.id()));
    const Json page = await(analyses()->discussions(record.id(), 1));
    ASSERT_EQ(page["content"].size(), 1u);
    const InspirationDiscussion discussion = InspirationDiscussion::fromJson(page["content"][0]);
    // The discussion is tied to the version of the record that was analysed.
    EXPECT_EQ(discussion.sourceVersion(), record.version());
    EXPECT_TRUE(discussion.canContinue());
    // The single read also returns the source text as it was when analysed.
    EXPECT_EQ(await(analyses()->discussion(record.id(), discussion.id())).sourceContent(),
              QStringLiteral("an idea to analyse"));
}

TEST_F(InspirationAnalysisTest, AStaleRunThatStartedNothingIsKeptForReviewAndReleased) {
    const InspirationRecord record = seedRecord(QStringLiteral("will change"));
    const InspirationMetadata metadata = await(reads()->metadata());
    // The start is confirmed on version 1, which the edit below makes stale before the run.
    await(analyses()->startAnalysis(record, metadata));
    // Another device edits the record before the run.
    await(otherDevice().request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + record.id(),
                                       {.body = Json{{"title", ""},
                                                     {"content", "changed"},
                                                     {"recordedAt", 1},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "elsewhere"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));
    EXPECT_FALSE(
        failureMessage([&] { await(analyses()->runAnalysis(record.id(), [](const AiStreamEvent&) {})); }).isEmpty());
    // A final refusal marks the entry instead of removing it, so the reason is still there for the
    // user to look at.
    const std::optional<Json> rejected = entry(QStringLiteral("analysis:") + record.id());
    ASSERT_TRUE(rejected);
    EXPECT_EQ((*rejected)["rejected"], true);
    EXPECT_EQ((*rejected)["errorCode"], "INSPIRATION_VERSION_STALE");
    // A rejected entry blocks another run until it is released.
    EXPECT_EQ(failureMessage([&] { await(analyses()->runAnalysis(record.id(), [](const AiStreamEvent&) {})); }),
              QStringLiteral("请先核对最新状态"));
    await(analyses()->releaseRejectedAnalysis(record.id()));
    EXPECT_FALSE(entry(QStringLiteral("analysis:") + record.id()));
    // Version 2 is the other device's edit, so the record read after the release is no longer the
    // one the analysis was confirmed on.
    EXPECT_EQ(await(reads()->get(record.id(), true)).version(), 2);
}

TEST_F(InspirationAnalysisTest, ABrokenStreamIsRecoveredFromTheInvocation) {
    const InspirationRecord record = analysisCutMidStream();
    // The service still holds the discussion although the stream broke, so the recovery can return
    // it and settle the entry.
    const std::optional<InspirationDiscussion> recovered = await(analyses()->recoverAnalysis(record.id()));
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->sourceId(), record.id());
    EXPECT_FALSE(entry(QStringLiteral("analysis:") + record.id()));
    // With the entry gone there is nothing to recover: the result is empty and not an error.
    EXPECT_FALSE(await(analyses()->recoverAnalysis(record.id())));
}

// A page that asked and then went lets its analyses go before the answers
// arrive; the reads still end as they would have, journal and all.
TEST_F(InspirationAnalysisTest, AReadOutlivesTheAnalysesThatStartedIt) {
    const InspirationRecord record = analysisCutMidStream();

    // The temporary pointer dies at the end of this statement, while the task goes on. The task
    // must therefore keep what it needs alive by itself.
    auto recovering = startTask(unheldAnalysis()->recoverAnalysis(record.id()));
    finish(recovering);
    // The error is ruled out before the value is read. The value is itself an optional, so a
    // finished task can still have found no discussion, which the next line checks.
    ASSERT_FALSE(recovering.error());
    ASSERT_TRUE(recovering.value()->has_value());
    EXPECT_EQ(recovering.value()->value().sourceId(), record.id());
    EXPECT_FALSE(entry(QStringLiteral("analysis:") + record.id()));

    // The same for a plain read that does not settle a journal entry.
    auto listing = startTask(unheldAnalysis()->discussions(record.id(), 1));
    finish(listing);
    ASSERT_FALSE(listing.error());
    EXPECT_EQ((*listing.value())["content"].size(), 1u);
}

}  // namespace
}  // namespace verdane::test
