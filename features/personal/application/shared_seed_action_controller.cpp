/*
 * Holds one shared record as loading, read or failed, and fetches its images on request. `reload`
 * may overlap with itself: a counter decides whose answer counts, where the other controllers
 * would ignore the second call. Images bypass the state and go straight to the caller.
 */
#include "features/personal/application/shared_seed_action_controller.h"

#include "core/di/guard.h"
#include "core/platform/blocking_work.h"
#include "core/platform/settled.h"
#include "features/personal/application/personal_client.h"

namespace verdane {

SharedSeedActionController::SharedSeedActionController(std::shared_ptr<PersonalClient> api, QString actionId)
    : StateNotifier(SharedSeedActionState{}), api_(std::move(api)), actionId_(std::move(actionId)) {}

QCoro::Task<> SharedSeedActionController::reload() {
    const auto self = guardOf(this);
    // Each read takes a number. If a second reload starts, `reads_` is 2 and the first, holding 1,
    // drops its answer below. It leaves `loading` alone too, since that now belongs to the second
    // read.
    const int read = ++reads_;
    update([](SharedSeedActionState& s) {
        s.loading = true;
        s.record.reset();
        s.failure = nullptr;
    });
    auto reading = settled(api_->sharedRecord(actionId_));
    Settled<SharedSeedRecord> record = co_await std::move(reading);
    // `self` is tested first because `reads_` is a member and must not be read once the controller
    // is gone.
    if (!self || read != reads_) {
        co_return;
    }
    update([&](SharedSeedActionState& s) {
        if (record.value) {
            s.record = std::move(*record.value);
        } else {
            s.failure = record.error;
        }
        s.loading = false;
    });
}

// A failure here never reaches `failure`, so one missing picture does not replace the record with
// an error.
QCoro::Task<QImage> SharedSeedActionController::image(qint64 index) {
    const std::shared_ptr<PersonalClient> api = api_;
    QImage image;
    try {
        auto reading = api->sharedImage(actionId_, index);
        const QByteArray bytes = co_await std::move(reading);
        // The lambda carries its own copy of the bytes to the other thread.
        auto decoding = runBlocking([bytes] { return QImage::fromData(bytes); });
        image = co_await std::move(decoding);
    } catch (...) {
    }
    co_return image;
}

const ProviderFamily<SharedSeedActionController, QString> sharedSeedActionControllerProvider{
    "sharedSeedActionControllerProvider",
    [](Ref& ref, const QString& actionId) {
        return std::make_shared<SharedSeedActionController>(ref.read(personalClientProvider), actionId);
    },
    Lifetime::autoDispose};

}  // namespace verdane
