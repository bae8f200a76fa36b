#pragma once
// The views the home page takes from the offline records feature, which sits
// above this one: the banner over the list and the queue's page. Each
// defaults to nothing; the offline feature overrides them when the app builds
// its container. Whether a record waits in the queue is asked through
// verdaneQueuedRecordCheckProvider (application/verdane_queued_record_check.h).
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace verdane {

class ProviderContainer;

// Builds the banner shown above the home list; an empty function shows none.
using VerdaneHomeBannerBuilder = std::function<QWidget*(ProviderContainer&)>;
extern const Provider<VerdaneHomeBannerBuilder> verdaneHomeBannerProvider;

// Builds the page of the records that wait to be synchronised; an empty
// function offers no such page.
using VerdaneOfflineQueuePageBuilder = std::function<QWidget*(ProviderContainer&)>;
extern const Provider<VerdaneOfflineQueuePageBuilder> verdaneOfflineQueuePageProvider;

// Opens the detail page of a practice entry over the window of `context` and
// completes when it is closed; an empty function opens none. The practice
// feature, which sits above this one, provides it.
using VerdanePracticeEntryOpener =
    std::function<QCoro::Task<>(QWidget* context, ProviderContainer& container, QString entryId)>;
extern const Provider<VerdanePracticeEntryOpener> verdanePracticeEntryPageProvider;

// The practice section of the home list, filled in by the practice feature,
// which sits above this one. `watchType` calls `changed` with the practice
// type the home shows (empty: none) at once and whenever it changes, until the
// object it answers is dropped; `build` makes the compact practice home of a
// type. The default shows no practice section.
struct VerdanePracticeSection {
    std::function<std::shared_ptr<void>(ProviderContainer&, std::function<void(QString type)> changed)> watchType;
    std::function<QWidget*(ProviderContainer&, QString type)> build;
};
extern const Provider<VerdanePracticeSection> verdanePracticeSectionProvider;

}  // namespace verdane
