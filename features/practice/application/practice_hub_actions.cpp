/*
 * Carries out the practice hub's reads and writes as coroutines over the practice repository. A
 * typical write takes the repository from the container, awaits the call and then invalidates the
 * providers that may now be stale. The container can close during a wait, so afterwards it is
 * touched only while the guard taken beforehand still holds; the repository is held by shared
 * pointer and needs no such test. Failures of the repository reach the caller, which can sort them
 * with the predicates here. Creations and imports go out as durable requests, whose journal record
 * is dropped when the service refuses their content.
 */
#include "features/practice/application/practice_hub_actions.h"

#include "core/di/provider.h"
#include "core/network/api/user_api.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/blocking_work.h"
#include "core/platform/settled.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_configuration_rules.h"
#include "features/practice/domain/practice_hub_rules.h"
#include "features/practice/domain/practice_json_fields.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <string>

namespace verdane {
namespace {

QString hubNewRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Rethrows the failure to recover its type, since an exception pointer cannot be inspected
// directly. The pointer must not be null: rethrowing a null one is undefined. Anything but a
// UserApiException answers none, which the callers treat as no match.
std::optional<UserApiException> hubUserApiFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserApiException& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

// A configuration that carries no version is sent as version 0.
qint64 hubConfigurationVersion(const PracticeConfiguration& configuration) {
    return configuration.version().value_or(0);
}

}  // namespace

bool practiceFailureHasCode(const std::exception_ptr& failure, const QString& errorCode) {
    const std::optional<UserApiException> error = hubUserApiFailure(failure);
    return error && error->errorCode() == errorCode;
}

// A failure without a status never matches, because an empty optional is unequal to every number.
bool practiceFailureHasStatus(const std::exception_ptr& failure, int status) {
    const std::optional<UserApiException> error = hubUserApiFailure(failure);
    return error && error->statusCode() == status;
}

// The providers are invalidated before the plans are read, so that the read starts afresh instead
// of answering with the earlier result. Only the plans are waited for. Their failure is swallowed,
// so an action that has already succeeded on the service does not end in an error because of the
// refresh.
QCoro::Task<> refreshPracticeHub(ProviderContainer& container) {
    container.invalidate(practiceRemotePlansProvider);
    container.invalidate(practiceRemoteExecutionProvider);
    container.invalidate(practiceRemoteEntriesProvider);
    container.invalidate(practiceConfigurationsProvider);
    auto reading = container.read(practiceRemotePlansProvider)->future();
    try {
        co_await std::move(reading);
    } catch (const std::exception&) {
        // The plans provider shows the failure.
    }
}

void invalidatePracticePlanReads(ProviderContainer& container) {
    container.invalidate(practiceRemotePlansProvider);
    container.invalidate(practiceRemoteExecutionProvider);
}

// Answers true only for the one refusal it handles, after invalidating both providers. With false
// nothing was touched, and the caller still has to deal with the failure.
bool reloadAfterActivePlanRefusal(ProviderContainer& container, const std::exception_ptr& failure) {
    const std::optional<UserApiException> error = hubUserApiFailure(failure);
    if (!error || error->errorCode() != QStringLiteral("PRACTICE_ACTIVE_PLAN_EXISTS")) {
        return false;
    }
    container.invalidate(practiceRemoteExecutionProvider);
    container.invalidate(practiceRemotePlansProvider);
    return true;
}

QCoro::Task<> startPracticePlan(ProviderContainer& container, PracticePlan plan) {
    // The check runs before anything is sent. Its message travels as a UserApiException, so the
    // caller meets the same type as for a refusal by the service.
    if (const std::optional<QString> refusal = practicePlanStartCheck(plan)) {
        throw UserApiException(*refusal);
    }
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const PracticePlanStartedStep afterStart = *container.read(practicePlanStartedStepProvider);
    const auto alive = guardOf(&container);
    auto activating = repository->activate(std::move(plan));
    co_await std::move(activating);
    // The activation has already succeeded here; a closed container only means that the step after
    // the start and the refresh are left out.
    if (!alive) {
        co_return;
    }
    auto reminding = afterStart(container);
    co_await std::move(reminding);
    if (!alive) {
        co_return;
    }
    auto refreshing = refreshPracticeHub(container);
    co_await std::move(refreshing);
}

QCoro::Task<> cancelPracticePlan(ProviderContainer& container, PracticePlan plan) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto canceling = repository->cancel(std::move(plan));
    co_await std::move(canceling);
    if (!alive) {
        co_return;
    }
    auto refreshing = refreshPracticeHub(container);
    co_await std::move(refreshing);
}

// The container is used only before the wait, so no guard is needed.
QCoro::Task<PracticePlan> readPracticePlan(ProviderContainer& container, QString planId) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    auto reading = repository->plan(std::move(planId));
    co_return co_await std::move(reading);
}

QCoro::Task<PracticePlan> updatePracticeContinuation(ProviderContainer& container, PracticePlan plan, bool value) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto writing = repository->updateContinuation(std::move(plan), value);
    PracticePlan updated = co_await std::move(writing);
    // The updated plan is answered even when the container has closed; only the invalidation
    // depends on it.
    if (alive) {
        invalidatePracticePlanReads(container);
    }
    co_return updated;
}

QCoro::Task<PracticePlan> updatePracticePlanTimes(ProviderContainer& container, PracticePlan plan, QString name,
                                                  std::vector<PracticePlanSlot> slots) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto writing = repository->updateTimes(std::move(plan), std::move(name), std::move(slots));
    PracticePlan updated = co_await std::move(writing);
    if (alive) {
        invalidatePracticePlanReads(container);
    }
    co_return updated;
}

QCoro::Task<PracticeConfigurationVersion> readPracticeConfigurationVersion(ProviderContainer& container,
                                                                          QString configurationId) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    auto reading = repository->configurationVersion(std::move(configurationId));
    co_return co_await std::move(reading);
}

QCoro::Task<> archivePracticeConfiguration(ProviderContainer& container, PracticeConfiguration configuration) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    // Sends the opposite of the present state, so one action both archives and restores: an
    // archived configuration is sent with false, any other with true.
    auto writing = repository->archiveConfiguration(configuration.requiredId(),
                                                    hubConfigurationVersion(configuration),
                                                    !configuration.archived());
    co_await std::move(writing);
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
}

QCoro::Task<> deletePracticeConfiguration(ProviderContainer& container, PracticeConfiguration configuration) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto writing = repository->deleteConfiguration(configuration.requiredId(),
                                                   hubConfigurationVersion(configuration));
    co_await std::move(writing);
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
}

// The caller chooses the version; nothing here reads or raises it.
QCoro::Task<> savePracticeConfiguration(ProviderContainer& container, QString configurationId, qint64 version,
                                        Json document) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto writing = repository->updateConfiguration(std::move(configurationId), version, std::move(document));
    co_await std::move(writing);
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
}

QCoro::Task<std::optional<qint64>> currentPracticeConfigurationVersion(ProviderContainer& container,
                                                                       QString configurationId) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    auto reading = repository->configurations(true);
    const std::vector<PracticeConfiguration> configurations = co_await std::move(reading);
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
    for (const PracticeConfiguration& configuration : configurations) {
        // An entry whose id has no text form gives an empty optional, which equals no id, and is
        // passed over.
        if (practice_json::textForm(configuration.toJson(), "configurationId") == configurationId) {
            co_return hubConfigurationVersion(configuration);
        }
    }
    co_return std::nullopt;
}

// Only a status that condemns the request's content counts. For example 422 answers true, while
// 409, 500 or a failure with no status answers false, and the senders then leave the journal
// record alone.
bool practiceCreationRefusedForContent(const std::exception_ptr& failure) {
    const std::optional<UserApiException> error = hubUserApiFailure(failure);
    const std::optional<int> status = error ? error->statusCode() : std::nullopt;
    return status && (*status == 400 || *status == 415 || *status == 422);
}

QCoro::Task<PracticeConfigurationAnswer> createPracticeConfiguration(ProviderContainer& container, QString requestId,
                                                                     Json document) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    // The outcome is taken as a value, not as an exception, because C++ allows no co_await inside
    // a catch block and the clean-up after a refusal has to wait twice.
    auto sending = settled(repository->durableRequest(
        QStringLiteral("POST"), QStringLiteral("/practice/configurations/import-json"), requestId, document));
    const Settled<Json> sent = co_await std::move(sending);
    if (sent.error) {
        if (practiceCreationRefusedForContent(sent.error)) {
            // Refused for good: the journal keeps nothing that could only be refused again.
            auto reading = repository->pendingRequest(requestId);
            const std::optional<Json> record = co_await std::move(reading);
            // The record may already be absent, and then there is nothing to drop. The clean-up
            // uses only the repository, so it runs even if the container has closed.
            if (record) {
                auto dropping = repository->discardRequest(*record);
                co_await std::move(dropping);
            }
        }
        std::rethrow_exception(sent.error);
    }
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
    co_return PracticeConfigurationAnswer::fromJson(objectJson(*sent.value));
}

namespace {

// Checks with `check` off the UI thread, then sends the import under a fresh request id.
QCoro::Task<> sendCheckedImport(ProviderContainer& container, std::function<PracticeConfigurationImport()> check) {
    const auto alive = guardOf(&container);
    // Decoding a document of up to 2 MiB would hold the UI thread. The checked
    // request comes back behind a pointer: the finished work keeps its own copy
    // of what it gave, and a pointer is all that copy costs.
    auto checking = runBlocking(
        [check = std::move(check)] { return std::make_shared<PracticeConfigurationImport>(check()); });
    const std::shared_ptr<PracticeConfigurationImport> request = co_await std::move(checking);
    if (!alive) {
        co_return;  // the container closed during the check: nothing is sent
    }
    // Unlike the other writes, this one takes the repository after a wait, which is why the guard
    // had to be tested first.
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    // The id is kept in a local because the journal record is looked up by it if the service
    // refuses the content.
    const QString requestId = hubNewRequestId();
    auto sending =
        settled(repository->durableRequest(QStringLiteral("POST"), request->path, requestId, std::move(request->body)));
    const Settled<Json> sent = co_await std::move(sending);
    if (sent.error) {
        // Drops a refused import's record as createPracticeConfiguration does. After any other
        // failure, such as status 503, the record is not touched here, and the failure is rethrown
        // in both cases.
        if (practiceCreationRefusedForContent(sent.error)) {
            auto reading = repository->pendingRequest(requestId);
            const std::optional<Json> record = co_await std::move(reading);
            if (record) {
                auto dropping = repository->discardRequest(*record);
                co_await std::move(dropping);
            }
        }
        std::rethrow_exception(sent.error);
    }
    if (alive) {
        container.invalidate(practiceConfigurationsProvider);
    }
}

}  // namespace

QCoro::Task<> sendPracticeConfigurationImport(ProviderContainer& container, AppLocalizations texts, QString source,
                                              QString text) {
    // The check runs off this thread, so the closure holds its own copies of the texts, source and
    // text rather than references into this coroutine.
    auto sending = sendCheckedImport(
        container, [texts, source, text] { return checkPracticeConfigurationImport(texts, source, text); });
    co_await std::move(sending);
}

QCoro::Task<> sendPracticeConfigurationFileImport(ProviderContainer& container, AppLocalizations texts,
                                                  QByteArray utf8) {
    // The bytes are shared with the check, not copied, until it builds the request's text.
    auto sending = sendCheckedImport(container, [texts, utf8] {
        // The size is given explicitly, so a zero byte inside the file does not cut the text
        // short.
        return checkPracticeConfigurationFileImport(texts, std::string(utf8.constData(), std::size_t(utf8.size())));
    });
    co_await std::move(sending);
}

QCoro::Task<std::vector<Json>> practicePendingRequests(ProviderContainer& container) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    auto reading = repository->pendingRequests();
    co_return co_await std::move(reading);
}

QCoro::Task<> resumePracticeRequest(ProviderContainer& container, Json record) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    const auto alive = guardOf(&container);
    // A failure ends the action here, without a refresh. After success the whole hub is refreshed,
    // because the record is not examined for what its request changed.
    auto sending = repository->resumeRequest(std::move(record));
    co_await std::move(sending);
    if (!alive) {
        co_return;
    }
    auto refreshing = refreshPracticeHub(container);
    co_await std::move(refreshing);
}

QCoro::Task<bool> discardPracticeRequest(ProviderContainer& container, Json record) {
    const std::shared_ptr<PracticeRepository> repository = container.read(practiceRepositoryProvider);
    // A false answer is passed on, not thrown, so the caller has to look at it.
    auto dropping = repository->discardRequest(std::move(record));
    co_return co_await std::move(dropping);
}

}  // namespace verdane
