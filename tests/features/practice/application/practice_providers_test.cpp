/*
 * Reads the practice providers through an app container and checks what they show as local data,
 * the offline queue and the service's answers arrive at different times. Stored copies come first
 * and are replaced once the remote provider has answered; queued entries are added to the entries
 * as pending. Slow or failing answers are scripted before the provider is read, because reading it
 * starts the request. The last tests cover refresh and invalidation of the practice home, and the
 * wiring that hands them to it.
 */
#include "features/practice/application/practice_providers.h"

#include "core/database/account_document_store.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_refresh.h"
#include "features/practice/practice_wiring.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {
namespace practice_providers_test {
namespace {

// Keys in extra replace the defaults or add to them, so a test can pass just the fields it cares
// about.
Json practicePlan(const char* id, const char* type = "STANDARD", Json extra = Json::object()) {
    Json plan{{"planId", id}, {"type", type}, {"status", "ACTIVE"}, {"version", 1}, {"createdAt", 1}};
    for (const auto& [key, value] : extra.items()) {
        plan[key] = value;
    }
    return plan;
}

QStringList planIds(const std::vector<PracticePlan>& plans) {
    QStringList ids;
    for (const PracticePlan& plan : plans) {
        ids.push_back(plan.id());
    }
    return ids;
}

class PracticeProvidersTest : public SignedInAppTest {
protected:
    // The state is filed under u1, so only a test signed in as u1 sees it.
    void servePractice(Json practice) { service().setState("practice", Json{{"u1", std::move(practice)}}); }
    // Writes straight to the local document store without the service, as if an earlier session
    // had left the document there.
    void store(const char* collection, const char* id, Json document) {
        await(container().read(accountDocumentStoreProvider)->put(collection, id, std::move(document)));
    }
    // Waits for the provider's future and lets its exception through. The provider is read anew on
    // each call, so a rebuilt source is picked up instead of an old one.
    template <typename T>
    T valueOf(const Provider<PracticeAsyncSource<T>>& provider) {
        return await(container().read(provider)->future());
    }
    int gets(const char* path) const { return int(service().requests(QStringLiteral("GET"), QString::fromLatin1(path)).size()); }
    // Answers one request for the first page after a delay. The request counts pages from 1 while
    // the answer counts from 0, and a total of one page means no further page is needed.
    static Script slowPlans(Json content, int delayMs) {
        return Script{.path = "/api/practice/plans?page=1&size=100",
                      .times = 1,
                      .envelope = Envelope{.data = Json{{"content", content},
                                                        {"totalElements", content.size()},
                                                        {"totalPages", 1},
                                                        {"number", 0}}},
                      .delayMs = delayMs};
    }
};

TEST_F(PracticeProvidersTest, WithoutAnAccountThePracticeProvidersAskToSignInThenFollowTheAccount) {
    try {
        valueOf(practicePlansProvider);
        ADD_FAILURE() << "plans without an account";
    } catch (const UserApiException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("请先登录"));
    }
    EXPECT_THROW(valueOf(practiceEntriesProvider), UserApiException);
    // Served before signing in, so the data is there whenever the providers start to load for the
    // account.
    servePractice(Json{{"plans", {{"p1", practicePlan("p1")}}}});
    signIn("u1");
    // The same provider failed a moment ago. It must drop that error by itself when the account
    // changes, as nothing here invalidates it.
    EXPECT_EQ(planIds(valueOf(practicePlansProvider)), QStringList{QStringLiteral("p1")});
}

// The delay of 300 ms opens a window in which only the stored copy can be shown, and the three
// plan names tell which source a list came from.
TEST_F(PracticeProvidersTest, PlansShowTheStoredCopyUntilTheServiceAnswers) {
    signIn("u1");
    store("practice_plans", "stored", practicePlan("stored"));
    service().script(slowPlans(Json::array({practicePlan("fresh")}), 300));
    const std::shared_ptr<PracticePlansSource> shown = container().read(practicePlansProvider);
    EXPECT_EQ(planIds(await(shown->future())), QStringList{QStringLiteral("stored")});
    EXPECT_FALSE(container().read(practiceRemotePlansProvider)->settled()) << "the service has not answered yet";
    // Waiting for the remote provider first makes sure the answer has arrived before the combined
    // list is read again.
    EXPECT_EQ(planIds(valueOf(practiceRemotePlansProvider)), QStringList{QStringLiteral("fresh")});
    EXPECT_EQ(planIds(valueOf(practicePlansProvider)), QStringList{QStringLiteral("fresh")});
    // Invalidated, the remote provider shows its last plans while it reloads.
    service().script(slowPlans(Json::array({practicePlan("newest")}), 300));
    container().invalidate(practiceRemotePlansProvider);
    const std::shared_ptr<PracticePlansSource> reloading = container().read(practiceRemotePlansProvider);
    // Asserted, because the next line dereferences a value that is only of interest while the
    // reload is still running.
    ASSERT_TRUE(reloading->state().isLoading());
    EXPECT_EQ(planIds(*reloading->state().valueOrNull()), QStringList{QStringLiteral("fresh")});
    // The combined list stays on the last remote plans during a reload and does not fall back to
    // the older stored copy.
    EXPECT_EQ(planIds(valueOf(practicePlansProvider)), QStringList{QStringLiteral("fresh")});
    EXPECT_EQ(planIds(await(reloading->future())), QStringList{QStringLiteral("newest")});
}

// A stored copy would hide the failure, so the store is left empty. The service's own status must
// reach the caller unchanged.
TEST_F(PracticeProvidersTest, WithNothingStoredAFailedServiceFailsThePlans) {
    signIn("u1");
    service().script({.path = "/api/practice/plans?page=1&size=100", .status = 503,
                      .envelope = Envelope{.code = 503, .message = "维护中"}});
    try {
        valueOf(practicePlansProvider);
        ADD_FAILURE() << "plans without a copy or an answer";
    } catch (const UserApiException& failure) {
        EXPECT_EQ(failure.statusCode(), 503);
    }
}

TEST_F(PracticeProvidersTest, EntriesFollowTheOfflineQueue) {
    signIn("u1");
    // Read once before anything is queued, so the entry below has to reach a provider that already
    // holds an empty result.
    EXPECT_TRUE(valueOf(practiceEntriesProvider).empty()) << "nothing stored, queued or served";
    const Json entry{{"entryId", "e-local"}, {"type", "STANDARD"}, {"createdAt", 5}, {"actions", Json::array()},
                     {"commitments", Json::array()}};
    await(container().read(offlineQueueStoreProvider)->saveDraft(entry, entry, "e-local", OfflineEntityType::practiceEntry));
    // Waits until the feed has seen the new draft; reading the entries earlier could still return
    // the empty list.
    ASSERT_TRUE(spinUntil([&] {
        const AsyncValue<OfflineOperationList>& queued = container().read(offlineOperationsProvider)->state();
        return queued.hasValue() && queued.value().size() == 1;
    }));
    const std::vector<Json> entries = valueOf(practiceEntriesProvider);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["localPending"], true);
}

TEST_F(PracticeProvidersTest, ACustomPlansHomeScheduleIsItsStepsWithoutARequest) {
    signIn("u1");
    const PracticePlan custom(practicePlan("c1", "CUSTOM", {{"steps", {{{"stepId", "s1"}}, {{"stepId", "s2"}}}}}));
    // Counted before the read and compared after it: the two steps must come from the plan itself,
    // not from a request.
    const qsizetype before = service().requests().size();
    const std::vector<PracticeOccurrence> steps =
        valueOf(practiceHomeScheduleProvider(PracticeScheduleKey{custom, 0}));
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(service().requests().size(), before);

    // A legacy plan's day comes from the service, and is dropped with the whole family.
    servePractice(Json{{"occurrences", {{"o1", {{"occurrenceId", "o1"}, {"planId", "l1"}, {"scheduledAt", 100}}}}}});
    // The same key is used for the read and for the check below, since a member of the family is
    // found by its key.
    const PracticeScheduleKey day{PracticePlan(practicePlan("l1")), 0};
    EXPECT_EQ(valueOf(practiceHomeScheduleProvider(day)).size(), 1u);
    invalidatePracticeSchedules(container());
    // Checked with exists, because reading the provider would create it again.
    EXPECT_FALSE(container().exists(practiceRemoteScheduleProvider(day)));
}

// The scripted request is both slow and cut off. The delay shows the stored list first, and the
// drop then shows that a failed answer leaves that list in place instead of turning it into an
// error.
TEST_F(PracticeProvidersTest, ConfigurationsShowTheStoredListFirstAndKeepItOffline) {
    signIn("u1");
    store("practice_configurations", "cfg", Json{{"configurationId", "cfg"}, {"name", "Stored"}});
    service().script({.path = "/api/practice/configurations?includeArchived=true", .times = 1, .delayMs = 300,
                      .dropAfterBytes = 0});
    const std::shared_ptr<PracticeConfigurationsSource> configurations = container().read(practiceConfigurationsProvider);
    ASSERT_TRUE(spinUntil([&] { return configurations->state().hasValue(); }));
    EXPECT_FALSE(configurations->settled()) << "shown before the service answered";
    const std::vector<PracticeConfiguration> kept = await(configurations->future());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].toJson()["name"], "Stored");
    EXPECT_FALSE(configurations->state().hasError());
}

// Dropping a provider that is being watched makes its view read it again at once. The refresh and
// the rebuilt providers therefore want the same data together, and must share one request for each
// kind.
TEST_F(PracticeProvidersTest, AHomeRefreshReadsEachKindOnceWhileTheProvidersRebuild) {
    signIn("u1");
    servePractice(Json{{"plans", {{"p1", practicePlan("p1")}}}, {"calendar", {{"version", 1}}}});
    // Views that show the remote providers read them again whenever they are dropped.
    std::vector<ProviderSubscription> views;
    // The subscriptions are kept in the vector so that the callbacks stay active until the test
    // ends.
    views.push_back(container().listen(practiceRemotePlansProvider, [this] { container().read(practiceRemotePlansProvider); }));
    views.push_back(container().listen(practiceRemoteEntriesProvider, [this] { container().read(practiceRemoteEntriesProvider); }));
    views.push_back(container().listen(practiceRemoteCalendarProvider, [this] { container().read(practiceRemoteCalendarProvider); }));
    views.push_back(container().listen(practiceRemoteExecutionProvider, [this] { container().read(practiceRemoteExecutionProvider); }));
    // Finishes the first read of all four before the refresh starts, so that the counts below can
    // be split into one and one.
    valueOf(practiceRemotePlansProvider);
    valueOf(practiceRemoteEntriesProvider);
    valueOf(practiceRemoteCalendarProvider);
    valueOf(practiceRemoteExecutionProvider);
    EXPECT_TRUE(await(refreshPracticeHome(container())));
    EXPECT_TRUE(container().exists(practiceRemotePlansProvider)) << "rebuilt by its view";
    EXPECT_EQ(planIds(valueOf(practiceRemotePlansProvider)), QStringList{QStringLiteral("p1")});
    // One read when the views opened, one for the refresh: the rebuilt providers joined it.
    EXPECT_EQ(gets("/api/practice/plans"), 2);
    EXPECT_EQ(gets("/api/practice/entries"), 2);
    EXPECT_EQ(gets("/api/practice/calendar"), 2);
    EXPECT_EQ(gets("/api/practice/plans/execution-status"), 2);

    service().script({.path = "/api/practice/plans/execution-status", .times = 1, .status = 500,
                      .envelope = Envelope{.code = 500, .message = "busy"}});
    // The script fails only the execution status; the other reads succeed, yet the result must be
    // false so that the caller knows the data is incomplete.
    EXPECT_FALSE(await(refreshPracticeHome(container()))) << "one failed read makes the refresh partial";
    signOut();
    // Without an account the refresh reports false and does not throw.
    EXPECT_FALSE(await(refreshPracticeHome(container())));
}

TEST(PracticeWiringTest, TheHomeGetsThePracticeRefreshAndInvalidation) {
    ProviderContainer plain;
    // The star opens the value the provider holds; without the wiring that value is empty, so the
    // home has no refresh to call.
    EXPECT_FALSE(*plain.read(practiceHomeRefreshProvider));
    ContainerWiring wiring;
    practiceWiring(wiring);
    std::vector<ProviderOverride> overrides = wiring.overrides();
    // A finished, empty list replaces the real source, so the test needs neither an account nor a
    // service.
    overrides.push_back(practiceRemotePlansProvider.overrideWith(
        [](Ref&) { return std::make_shared<PracticePlansSource>(std::vector<PracticePlan>{}); }));
    ProviderContainer wired(std::move(overrides));
    EXPECT_TRUE(*wired.read(practiceHomeRefreshProvider));
    // A provider exists only once it has been read, so it has to be created before its removal can
    // be seen.
    wired.read(practiceRemotePlansProvider);
    ASSERT_TRUE(wired.exists(practiceRemotePlansProvider));
    invalidatePractice(wired);
    // Nothing listens here, so unlike in the home refresh test the dropped provider is not rebuilt
    // and stays absent.
    EXPECT_FALSE(wired.exists(practiceRemotePlansProvider)) << "the home's writes make practice views read again";
}

}  // namespace
}  // namespace practice_providers_test
}  // namespace verdane::test
