// What the app's composition root wires into its container: the overrides and
// registrations of every part by name, and that each reaches the container
// the shipped app builds (the same appOverrides start-up calls).
#include "app/app_wiring.h"
#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/auth/session_cleanup.h"
#include "core/network/interceptors/auth_session_port.h"
#include "core/storage/preferences_store.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/main_scaffold/application/main_section_title.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/profile/application/invitation_providers.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Both lists are compared whole and in order, so a part that is added, dropped, renamed or moved
// fails the test. Whoever changes the wiring has to change the matching list here too. Only names
// are checked; the next test looks at what the container really holds.
TEST(AppWiringTest, ListsEveryOverrideAndRegistration) {
    const ContainerWiring wiring = appWiring();
    // Each provider stands here once, since an override replaces what the provider would otherwise
    // give. Two features that want the same provider cannot both be listed as overrides; shared
    // places use the registrations below.
    EXPECT_EQ(wiring.overrideNames(), (QStringList{
                                          "authSessionPortProvider",
                                          "scaffoldFeatureMenuProvider",
                                          "analysisUnreadFlagsClearProvider",
                                          "actionRepositoryWrapperProvider",
                                          "commitmentRepositoryWrapperProvider",
                                          "goalRepositoryWrapperProvider",
                                          "verdaneHomeBannerProvider",
                                          "verdaneOfflineQueuePageProvider",
                                          "verdaneQueuedRecordCheckProvider",
                                          "actionEditOfflinePortProvider",
                                          "drawerProfileHeaderProvider",
                                          "invitationCodeCheckProvider",
                                          "verdanePracticeSectionProvider",
                                          "practiceHomeRefreshProvider",
                                          "practiceInvalidationProvider",
                                          "offlinePracticeEntryEditorProvider",
                                          "verdanePracticeEntryPageProvider",
                                          "practiceCalendarPageProvider",
                                          "practiceProfileIdentityProvider",
                                          "practiceInvitationCodeProvider",
                                          "seedPartnersPageProvider",
                                          "userMemoryPageProvider",
                                          "notificationInboxButtonProvider",
                                          "pushTargetPagesProvider",
                                          "diagnosticSupportOpenerProvider",
                                          "businessEmailPageProvider",
                                          "analysisPreferencePageProvider",
                                          "messageOwnAvatarProvider",
                                          "partnerAvatarViewProvider",
                                          "aiProfileHooksProvider",
                                          "aiMembershipChipProvider",
                                          "aiBillingOverviewInvalidationProvider",
                                          "actionAnalysisEntryProvider",
                                          "actionAiAssistProvider",
                                          "discardChatHistoryProvider",
                                          "inspirationSectionSearchButtonProvider",
                                          "appPluginsProvider",
                                          "pluginAgentLookupProvider",
                                          "readAloudSettingsPageProvider",
                                          "readAloudStopProvider",
                                          "aiReadAloudButtonFactoryProvider",
                                          "openAppUpdatesProvider",
                                          "websiteUpdatesAllowedHookProvider",
                                          "authPushHooksProvider",
                                          "pushSettingsPageProvider",
                                          "practicePlanStartedStepProvider",
                                          "reminderUnreadRefreshProvider",
                                          "notificationTargetPageProvider",
                                          "courseAgentsSectionHookProvider",
                                          "termTeamSummariesHookProvider",
                                          "termPracticeSummaryHookProvider",
                                          "courseAiConsentPageHookProvider",
                                          "publicCheckinsPageHookProvider",
                                          "courseCheckinTileHookProvider",
                                          "checkinSubmissionRefreshProvider",
                                          "courseAiFeedbackPageHookProvider",
                                          "courseGradeQuestionHookProvider",
                                          "aiFeedbackPageProvider",
                                          "inspirationDiscussionChatProvider",
                                          "inspirationExcerptProvider",
                                          "mainHomeLeadingActionProvider",
                                          "analysisSharePageProvider",
                                      }));
    // Registrations add to a provider instead of replacing it, so one provider can appear many
    // times and the text after the colon tells the entries apart. The wording of the sync entries
    // matters when reading the next test: those that say "refreshes" are counted in its refreshes
    // map and those that say "reloads" in its reloads map. A new line here usually means a new
    // count there.
    EXPECT_EQ(wiring.registrationNames(), (QStringList{
                                              "sessionCleanupHooksProvider: pageReadCache",
                                              "sessionCleanupHooksProvider: userPreferenceController",
                                              "sessionCleanupHooksProvider: actionController",
                                              "mainSectionRefreshesProvider: /verdane",
                                              "sessionCleanupHooksProvider: goalController",
                                              "sessionCleanupHooksProvider: customSeedController",
                                              "mainSectionRefreshesProvider: /goals",
                                              "mainSectionTitlesProvider: /goals",
                                              "offlineQueueLeftHooksProvider: any record left reloads home",
                                              "offlineQueueLeftHooksProvider: any record left reloads goals",
                                              "syncRefreshHooksProvider: ACTIONS refreshes home",
                                              "syncRefreshHooksProvider: GOALS refreshes goals",
                                              "sessionCleanupHooksProvider: profileController",
                                              "syncRefreshHooksProvider: PROFILE refreshes profile",
                                              "syncRefreshHooksProvider: BALANCE refreshes points",
                                              "syncRefreshHooksProvider: SERVICE_POINTS refreshes service points",
                                              "mainAppBarActionsProvider: dailyReward",
                                              "practicePageLinksProvider: practiceHome",
                                              "syncRefreshHooksProvider: PRACTICE refreshes practice",
                                              "offlineQueueLeftHooksProvider: a practice entry left reloads practice",
                                              "sessionCleanupHooksProvider: tavixReads",
                                              "sessionCleanupHooksProvider: checkinSessions",
                                              "sessionCleanupHooksProvider: courseReads",
                                              "syncRefreshHooksProvider: COURSES reloads the course reads",
                                              "mainSectionRefreshesProvider: /practice",
                                              "mainAppBarActionsProvider: notificationInbox",
                                              "syncRefreshHooksProvider: NOTIFICATIONS refreshes unread count",
                                              "sessionCleanupHooksProvider: aiAgents",
                                              "syncRefreshHooksProvider: AI_CONVERSATIONS reloads the conversations",
                                              "syncRefreshHooksProvider: BALANCE reloads the AI points",
                                              "syncRefreshHooksProvider: COURSES reloads the course agents",
                                              "sessionCleanupHooksProvider: chatHistory",
                                              "mainSectionRefreshesProvider: /inspirations",
                                              "syncRefreshHooksProvider: INSPIRATIONS reloads the inspirations",
                                              "practicePageLinksProvider: reminder settings",
                                              "syncRefreshHooksProvider: COURSES reloads the team summaries",
                                              "syncRefreshHooksProvider: AI_FEEDBACK reloads the course-service histories",
                                          }));
}

// Builds the container the way start-up does and checks the counts that follow from the
// registration list above. When a registration is added, both tests need the change: the name
// there and the number here.
TEST(AppWiringTest, TheAppsContainerHoldsWhatIsWired) {
    // Declared before the store and the container, so the directory is deleted after both of them
    // are gone.
    QTemporaryDir home;
    // Must come before PreferencesStore::open(), so that the store is opened in the temporary
    // directory and not in a real user's home.
    qputenv("VERDANE_HOME", home.path().toUtf8());
    const std::shared_ptr<PreferencesStore> preferences = await(PreferencesStore::open());
    // The start values come from a store that is still empty, so the container starts with the
    // default appearance.
    ProviderContainer container(
        appOverrides({.preferences = preferences, .values = AppStartValues::read(*preferences, {1280, 800})}));

    // The port must be the session service itself and not a second object. Otherwise the network
    // layer and the rest of the app could hold different ideas of who is signed in.
    EXPECT_EQ(container.read(authSessionPortProvider), container.read(authSessionServiceProvider));
    const std::vector<SessionCleanupEntry> cleanups = sessionCleanupEntries(container, false);
    // Eleven matches the sessionCleanupHooksProvider lines in the list above, from pageReadCache
    // to chatHistory. The assertion is fatal because front() and back() below must not be called
    // on an empty list.
    ASSERT_EQ(cleanups.size(), 11u);
    // This and the next line pin only the two ends of the returned order: an entry in the profile
    // slot first, one in the slot named other last. What lies between them is not checked.
    EXPECT_EQ(cleanups.front().slot, SessionCleanupSlot::profile);
    EXPECT_EQ(cleanups.back().slot, SessionCleanupSlot::other);
    // The flag drops exactly one of the eleven entries, the one for the preferences.
    EXPECT_EQ(sessionCleanupEntries(container, true).size(), 10u) << "the preferences are renewed at sign-out only";
    EXPECT_TRUE(mainSectionRefresh(container, MainDestination::verdane));
    EXPECT_TRUE(mainSectionRefresh(container, MainDestination::goals));
    // This section is registered under /practice, although the enum calls it tavix. The route
    // table likewise sends /tavix to /practice.
    EXPECT_TRUE(mainSectionRefresh(container, MainDestination::tavix));
    EXPECT_TRUE(mainSectionRefresh(container, MainDestination::inspirations));
    EXPECT_TRUE(mainSectionTitle(container, MainDestination::goals).has_value());
    // Only /goals registers a title, so every other section must give an empty optional and not an
    // empty text. The home section stands for them here.
    EXPECT_FALSE(mainSectionTitle(container, MainDestination::verdane).has_value());
    const std::shared_ptr<OfflineQueueLeftHooks> queueLeft = container.read(offlineQueueLeftHooksProvider);
    // Two hooks run for any kind of record, one reloading home and one reloading goals. The
    // practice hook is kept in a list of its own, so that a record of another kind does not reload
    // practice.
    EXPECT_EQ(queueLeft->anyRecord.size(), 2u);
    EXPECT_EQ(queueLeft->practiceEntry.size(), 1u);
    const std::shared_ptr<SyncRefreshHooks> sync = container.read(syncRefreshHooksProvider);
    // Seven domains with one refresh each. The size is read before the lookups below because
    // operator[] on the usual map types adds an empty entry for a missing key, which would change
    // the count.
    EXPECT_EQ(sync->refreshes.size(), 7u);
    EXPECT_EQ(sync->refreshes[syncDomain::servicePoints].size(), 1u);
    // BALANCE is in both maps: here it refreshes the points, and under reloads it reloads the AI
    // points. Taking one out must leave the other working.
    EXPECT_EQ(sync->refreshes[syncDomain::balance].size(), 1u);
    EXPECT_EQ(sync->refreshes[syncDomain::profile].size(), 1u);
    EXPECT_EQ(sync->refreshes[syncDomain::notifications].size(), 1u);
    EXPECT_EQ(sync->refreshes[syncDomain::actions].size(), 1u);
    EXPECT_EQ(sync->refreshes[syncDomain::goals].size(), 1u);
    EXPECT_EQ(sync->refreshes[syncDomain::practice].size(), 1u);
    // Five domains but seven registrations, because COURSES has three of them. The size counts
    // domains, not hooks, so a further hook for a known domain changes only that domain's own
    // count.
    EXPECT_EQ(sync->reloads.size(), 5u);
    EXPECT_EQ(sync->reloads[syncDomain::inspirations].size(), 1u);
    EXPECT_EQ(sync->reloads[syncDomain::aiFeedback].size(), 1u);
    EXPECT_EQ(sync->reloads[syncDomain::aiConversations].size(), 1u);
    EXPECT_EQ(sync->reloads[syncDomain::balance].size(), 1u);
    // The three are the course reads, the course agents and the team summaries. They come from
    // separate registrations, and none may push out another.
    EXPECT_EQ(sync->reloads[syncDomain::courses].size(), 3u);

    // The practice poster reads the profile's kept invitation code.
    await(preferences->setValue(QStringLiteral("user_guest_invitation_code"), QStringLiteral("AB12C3")));
    // The code was written straight to the store, behind the provider's back. Invalidating drops
    // any value cached earlier, so the next read takes AB12C3 from the store.
    container.invalidate(cachedInvitationCodeProvider);
    // The provider holds a function, not the code itself. The inner read fetches it, the call
    // passes the container in, and await runs until its future gives the text.
    EXPECT_EQ(await((*container.read(practiceInvitationCodeProvider))(container)), QStringLiteral("AB12C3"));

    // Disposed while the directory and VERDANE_HOME are both still there, so whatever the
    // providers do on closing finds the same home they were opened with.
    container.dispose();
    qunsetenv("VERDANE_HOME");
}

// The counterpart of the test above: a bare container gives the empty defaults, which shows that
// the entries found there come from appOverrides and are not built into the providers.
TEST(AppWiringTest, AContainerWithoutTheWiringHasNone) {
    ProviderContainer container;
    // Without an override the port reads as null and the read itself does not fail, so code that
    // uses the port has to allow for null.
    EXPECT_EQ(container.read(authSessionPortProvider), nullptr);
    EXPECT_TRUE(sessionCleanupEntries(container, false).empty());
    // With no refresh registered the lookup gives a false value, so a caller has to test the
    // result before using it.
    EXPECT_FALSE(mainSectionRefresh(container, MainDestination::verdane));
    // The hooks object exists even when nothing is registered; only its lists are empty. Code that
    // goes through the hooks can therefore loop over them without a null check, here as well as
    // for the sync hooks on the next line.
    EXPECT_TRUE(container.read(offlineQueueLeftHooksProvider)->anyRecord.empty());
    EXPECT_TRUE(container.read(syncRefreshHooksProvider)->refreshes.empty());
}

}  // namespace
}  // namespace verdane::test
