/*
 * Loads the check-in list into a notifier that starts as loading and ends with data or an error.
 * The provider starts the read without waiting for it, and the coroutine shares ownership of the
 * notifier, so the object outlives the request.
 */
#include "features/checkins/application/public_checkins_provider.h"

#include "core/network/api/user_api.h"
#include "features/auth/application/auth_providers.h"
#include "features/tavix/application/tavix_providers.h"

namespace verdane {
namespace {

QCoro::Task<> readPublicCheckins(std::shared_ptr<PublicCheckinsRead> read, std::shared_ptr<UserApi> api) {
    const auto self = guardOf(read.get());
    try {
        auto reading = api->get(QStringLiteral("/checkins"));
        const Json answer = co_await std::move(reading);
        QList<Json> objects;
        for (const Json& each : objectList(answer)) {
            objects.append(each);
        }
        if (self) {
            read->setState(AsyncValue<QList<Json>>::data(std::move(objects)));
        }
    } catch (...) {
        // Failures end here as state, since the provider attaches no error handler to the task.
        if (self) {
            read->setState(AsyncValue<QList<Json>>::error(std::current_exception()));
        }
    }
}

}  // namespace

const Provider<PublicCheckinsRead> publicCheckinsSourceProvider{"publicCheckinsSourceProvider", [](Ref& ref) {
    // The value is unused; watching it makes a change of user start a new read.
    ref.watch(currentUserIdProvider);
    auto read = std::make_shared<PublicCheckinsRead>(AsyncValue<QList<Json>>::loading());
    readPublicCheckins(read, ref.watch(formGoalsApiProvider)).then([] {});
    ref.onDispose([read] { read->dispose(); });
    return read;
}};

}  // namespace verdane
