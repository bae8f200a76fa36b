/*
 * Hands practice code to hooks in the app's container, so that other features reach practice views
 * and reads through providers. practiceWiring is the one entry point; the functions in the unnamed
 * namespace are what it registers, next to short lambdas that adapt a practice function to the
 * hook's signature. Wiring itself builds no page and starts no refresh: each lambda does its work
 * when its hook is called, on the container it receives then. The offline queue is served from two
 * sides, by an editor for a queued entry and by a reload once an entry has left.
 */
#include "features/practice/practice_wiring.h"

#include "core/di/container_wiring.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/offline_records/presentation/offline_practice_entry_editor.h"
#include "features/practice/application/practice_home_type.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_calendar_page.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "features/settings/application/settings_hooks.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_refresh.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {
namespace {

// Adapts the refresh to the sync hook, which passes only a container. The false is the argument
// that practiceWiring's refresh lambda calls automatic, so a sync refresh counts as a requested
// one.
QCoro::Task<bool> refreshPracticeForSync(ProviderContainer& container) { return refreshPracticeHome(container, false); }

// A queued practice entry that left the queue completed or changed occurrences on the service.
void reloadPracticeAfterQueue(ProviderContainer& container) {
    // Invalidating only marks these reads as out of date, so the queue hook does not wait for the
    // service here.
    container.invalidate(practiceRemotePlansProvider);
    container.invalidate(practiceRemoteCalendarProvider);
    container.invalidate(practiceRemoteExecutionProvider);
}

// The composer over a queued entry, its practice type read from the payload.
QCoro::Task<> editQueuedPracticeEntry(QWidget* context, ProviderContainer& container, OfflineOperation operation) {
    PracticeComposerOpening opening;
    // The payload has to be read before operation is moved into the opening below. A type that is
    // missing or not a string becomes an empty text, and parsePracticeType decides what that
    // stands for.
    const Json payload = operation.payload();
    opening.type = parsePracticeType(payload.contains("type") && payload["type"].is_string()
                                         ? json::toQt(payload["type"].get<std::string>())
                                         : QString());
    opening.local = std::move(operation);
    // The task is held in a local and awaited, so this coroutine, and with it the hook's caller if
    // it awaits, finishes only when the composer's task does.
    auto composing = showPracticeEntryComposer(context, container, std::move(opening), openPracticeLearning);
    co_await std::move(composing);
}

// The home tab's practice section: the compact practice home of the type the plugins and plans choose.
VerdanePracticeSection practiceHomeSection() {
    VerdanePracticeSection section;
    // The section's interface carries the practice type as text, so the home page needs no
    // PracticeType. watchType reports the wire text, or an empty text when no type is chosen, and
    // build parses a text of that kind back.
    section.watchType = [](ProviderContainer& container, std::function<void(QString)> changed) {
        // The returned value is whatever watchHomePracticeType gives for the watch, so its
        // lifetime is in the caller's hands. The changed callback moves into the inner lambda
        // because it is called after this function has returned.
        return watchHomePracticeType(container, [changed = std::move(changed)](std::optional<PracticeType> type) {
            changed(type ? practiceTypeWireText(*type) : QString());
        });
    };
    section.build = [](ProviderContainer& container, QString type) -> QWidget* {
        return new PracticeHomeSliver(container, parsePracticeType(type), false, true, practicePageOpeners(container));
    };
    return section;
}

}  // namespace

void practiceWiring(ContainerWiring& wiring) {
    wiring.addOverride(verdanePracticeSectionProvider.overrideWithValue(
        std::make_shared<VerdanePracticeSection>(practiceHomeSection())));
    // Here automatic is passed through from the caller, unlike in refreshPracticeForSync, which
    // fixes it to false.
    wiring.addOverride(practiceHomeRefreshProvider.overrideWithValue(std::make_shared<PracticeHomeRefresh>(
        [](ProviderContainer& container, bool automatic) { return refreshPracticeHome(container, automatic); })));
    wiring.addOverride(practiceInvalidationProvider.overrideWithValue(std::make_shared<PracticeInvalidation>(
        [](ProviderContainer& container) { invalidatePracticeRemotes(container); })));
    wiring.addOverride(offlinePracticeEntryEditorProvider.overrideWithValue(
        std::make_shared<OfflinePracticeEntryEditor>(editQueuedPracticeEntry)));
    wiring.addOverride(verdanePracticeEntryPageProvider.overrideWithValue(
        std::make_shared<VerdanePracticeEntryOpener>(openPracticeEntryDetailPage)));
    // Unlike the overrides, which replace a provider's whole value, this registration receives an
    // existing PracticePageLinks and fills in three of its members under the name "practiceHome".
    // Other members stay as they are.
    wiring.addRegistration<PracticePageLinks>(practicePageLinksProvider, QStringLiteral("practiceHome"), [](PracticePageLinks& links) {
        links.hub = [](ProviderContainer& container, PracticeType type, bool management) {
            return practiceHubPage(container, type, management);
        };
        links.achievements = [](ProviderContainer& container, PracticeType type, QString planId) -> QWidget* {
            return new PracticeAchievementsPage(container, type, std::move(planId));
        };
        // The opening is unpacked here, so the editor's constructor takes the single values and a
        // new member of the opening has no effect until it is passed on in this call.
        links.configurationEditor = [](ProviderContainer& container, PracticeConfigurationEditorOpening opening) -> QWidget* {
            return new PracticeConfigurationEditor(container, opening.configuration, opening.version,
                                                   opening.handBackImport, opening.saved);
        };
    });
    wiring.addOverride(practiceCalendarPageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new PracticeCalendarPage(container); })));
    // Both hooks register under the name "practice", but they answer different events: a change in
    // the practice sync domain refreshes the practice home, while a queued entry leaving the queue
    // only invalidates the remote reads.
    addSyncRefresh(wiring, QStringLiteral("practice"), syncDomain::practice, refreshPracticeForSync);
    addOfflineQueueLeftReload(wiring, QStringLiteral("practice"), OfflineQueueLeft::practiceEntry,
                              reloadPracticeAfterQueue);
}

}  // namespace verdane
