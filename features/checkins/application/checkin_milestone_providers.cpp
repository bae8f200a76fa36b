/*
 * Loads the milestone and the share name in the background and publishes them into live reads.
 * Each provider returns its read at once, starts a task that fills it later, and shares a stopped
 * flag with that task. Disposing the entry sets the flag, which keeps a late result from being
 * published and ends the history loop at its next check. Failures travel as exceptions inside the
 * loaders, and the guard turns them into error values for the read.
 */
#include "features/checkins/application/checkin_milestone_providers.h"

#include "core/di/guard.h"
#include "core/platform/container_tasks.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/domain/user_profile_reader.h"
#include "core/network/api/api_client_providers.h"
#include "features/checkins/infrastructure/checkin_history_reader.h"

#include <QSet>

namespace verdane {
namespace {

template <typename T>
QCoro::Task<> publishMilestoneRead(std::shared_ptr<TavixLiveRead<T>> read, QCoro::Task<T> task,
                                   std::shared_ptr<bool> stopped) {
    // The guard catches what the loader throws, so a failure arrives as a value with an error and
    // is published like a result.
    auto guarded = AsyncValue<T>::guard(std::move(task));
    AsyncValue<T> value = co_await std::move(guarded);
    // The read has been disposed once the flag is set, so the outcome is dropped, including the
    // exception a stopped loader throws.
    if (!*stopped) {
        read->publish(std::move(value));
    }
}

QCoro::Task<QString> loadShareUsername(std::shared_ptr<UserProfileReader> api, QString userId) {
    auto request = api->getUserInfo();
    const ApiResponse<UserProfile> answer = co_await std::move(request);
    // The id is compared because the account may change while the request is under way; another
    // user's name must not be printed.
    if (answer.code != 200 || !answer.data || answer.data->userId != userId) {
        throw CheckinMilestoneUnavailable();
    }
    // A missing name and one made only of spaces both end up empty here and give the same error.
    const QString name = answer.data->username.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        throw CheckinShareUsernameMissing();
    }
    co_return name;
}

}  // namespace

QString familyKeyText(const CheckinMilestoneKey& key) {
    // The record id is filled in last, so a percent sign inside it is not taken for a placeholder.
    // Check-in 7 with record r1 gives "(checkinId: 7, recordId: r1)".
    return QStringLiteral("(checkinId: %1, recordId: %2)").arg(key.checkinId).arg(key.recordId);
}

QCoro::Task<CheckinMilestone> loadCheckinMilestone(std::shared_ptr<ApiClient> client, CheckinMilestoneKey key,
                                                   std::function<bool()> stillWanted) {
    // One page at a time: the next is asked for only once this one has been
    // checked, and only while the milestone is still wanted.
    std::optional<qint64> expectedTotal;
    QList<CheckinStamp> stamps;
    QSet<QString> ids;
    for (qint64 page = 1;; ++page) {
        if (!stillWanted()) {
            throw CheckinMilestoneUnavailable();
        }
        auto read = readCheckinHistoryPage(client, key.checkinId, page, kCheckinMilestonePageSize);
        const CheckinHistoryPage answer = co_await std::move(read);
        // Asked again after the wait, since the entry may have been dropped while the page was
        // loading.
        if (!stillWanted()) {
            throw CheckinMilestoneUnavailable();
        }
        // The first page has nothing to compare with and sets the total; later pages must repeat
        // it, so a history that grows or shrinks during the read is refused. Pages are asked for
        // from 1 but numbered from 0 in the answer: page 3 must come back as number 2.
        const qint64 total = expectedTotal.value_or(answer.totalElements);
        if (answer.totalElements != total || answer.number != page - 1) {
            throw CheckinMilestoneUnavailable();
        }
        stamps.reserve(qsizetype(total));
        for (const CheckinHistoryEntry& record : answer.content) {
            // One bad record refuses the whole history, because skipping it would shift the count
            // the milestone is built on. The id check also catches a record that appears on two
            // pages.
            if (record.checkinId != key.checkinId || record.status != QStringLiteral("ACTIVE") ||
                !record.submittedAtMs || record.recordId.isEmpty() || ids.contains(record.recordId)) {
                throw CheckinMilestoneUnavailable();
            }
            ids.insert(record.recordId);
            // The business day is counted at UTC+8: the instant is all that matters.
            stamps.append(CheckinStamp{record.recordId, record.checkinName,
                                       QDateTime::fromMSecsSinceEpoch(*record.submittedAtMs, Qt::UTC)});
        }
        // With a total of 450, the pages bring 200, 200 and 50 records, and the third must be the
        // last with exactly 450 stamps.
        if (answer.last) {
            if (stamps.size() != total) {
                throw CheckinMilestoneUnavailable();
            }
            co_return CheckinMilestone::fromHistory(stamps, key.recordId);
        }
        // A page that is not the last must have brought something and leave more to come. This
        // also ends the loop if the service never marks a last page. In the example, page 2 of 3
        // holds 400 of 450 stamps, so page 3 is read.
        if (answer.content.isEmpty() || page >= answer.totalPages || stamps.size() >= total) {
            throw CheckinMilestoneUnavailable();
        }
        expectedTotal = total;
    }
}

const ProviderFamily<TavixLiveRead<CheckinMilestone>, CheckinMilestoneKey> checkinMilestoneProvider{
    "checkinMilestoneProvider",
    [](Ref& ref, const CheckinMilestoneKey& key) {
        // The value is not used; watching it rebuilds the milestone when the account changes.
        ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.read(apiClientProvider);
        auto read = std::make_shared<TavixLiveRead<CheckinMilestone>>();
        auto stopped = std::make_shared<bool>(false);
        // The task is handed to the container's tasks and not awaited, so the provider can return
        // the read before the first page arrives.
        ref.read(containerTasksProvider)
            ->start(publishMilestoneRead(read, loadCheckinMilestone(client, key, [stopped] { return !*stopped; }),
                                         stopped));
        ref.onDispose([read, stopped] {
            *stopped = true;
            read->dispose();
        });
        return read;
    },
    Lifetime::autoDispose};

const Provider<TavixLiveRead<QString>> checkinShareUsernameProvider{
    "checkinShareUsernameProvider",
    [](Ref& ref) {
        // The id is fixed before the request starts and is what the answer is checked against.
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<UserProfileReader> api = ref.watch(userProfileReaderProvider);
        auto read = std::make_shared<TavixLiveRead<QString>>();
        auto stopped = std::make_shared<bool>(false);
        ref.read(containerTasksProvider)->start(publishMilestoneRead(read, loadShareUsername(api, userId), stopped));
        // Only the publishing is stopped here; the single profile request runs to its end.
        ref.onDispose([read, stopped] {
            *stopped = true;
            read->dispose();
        });
        return read;
    },
    Lifetime::autoDispose};

bool checkinShareUsernameMissing(const AsyncValue<QString>& name) {
    if (!name.hasError()) {
        return false;
    }
    // The stored error shows its type only when thrown again, so it is rethrown and caught on the
    // spot; any other failure gives false.
    try {
        std::rethrow_exception(name.error());
    } catch (const CheckinShareUsernameMissing&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace verdane
