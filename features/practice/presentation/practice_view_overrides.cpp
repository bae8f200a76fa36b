/*
 * Connects the offline records and the home pages to the practice screens by overriding two
 * providers with functions from this feature.
 */
#include "features/practice/presentation/practice_view_overrides.h"

#include "features/offline_records/presentation/offline_practice_entry_editor.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"

namespace verdane {

namespace {

// The composer over a queued entry, its practice type read from the payload.
QCoro::Task<> editQueuedPracticeEntry(QWidget* context, ProviderContainer& container, OfflineOperation operation) {
    PracticeComposerOpening opening;
    const Json payload = operation.payload();
    // The payload may lack a type or hold one that is not a string, so both are checked before the
    // read; in either case the parser gets an empty string.
    opening.type = parsePracticeType(payload.contains("type") && payload["type"].is_string()
                                         ? json::toQt(payload["type"].get<std::string>())
                                         : QString());
    // The operation is moved only after its payload has been read.
    opening.local = std::move(operation);
    auto composing = showPracticeEntryComposer(context, container, std::move(opening));
    co_await std::move(composing);
}

}  // namespace

// The container reaches both functions as an argument when they are called, so the overrides hold
// neither a container nor a widget.
std::vector<ProviderOverride> practiceViewOverrides() {
    return {
        offlinePracticeEntryEditorProvider.overrideWithValue(
            std::make_shared<OfflinePracticeEntryEditor>(editQueuedPracticeEntry)),
        verdanePracticeEntryPageProvider.overrideWithValue(
            std::make_shared<VerdanePracticeEntryOpener>(openPracticeEntryDetailPage)),
    };
}

}  // namespace verdane
