/*
 * Lets code written against the two abstract data sources run on the concrete API client. Both
 * adapters work alike: they hold a shared pointer to a const service, keep no other state and hand
 * back the very task that the service returns. One service can therefore stand behind both of
 * them.
 */
#pragma once
// The remote data sources over VerdaneApiService: each call forwarded
// unchanged, result and failure included.
#include "features/verdane/infrastructure/verdane_api_service.h"
#include "features/verdane/infrastructure/verdane_remote_datasource.h"

#include <memory>

namespace verdane::domain {

class ActionRemoteDatasourceImpl : public ActionRemoteDatasource {
public:
    // The pointer must not be null, since the methods dereference it without a test.
    explicit ActionRemoteDatasourceImpl(std::shared_ptr<const VerdaneApiService> service)
        : service_(std::move(service)) {}

    // This is no coroutine, so no frame of its own refers to the adapter while the request runs.
    QCoro::Task<ActionsPageResponse> getActions(int page, int size) override {
        return service_->getActions(page, size);
    }
    QCoro::Task<ActionEntity> getActionDetail(QString actionId) override {
        // Arguments are taken by value and moved on, so the request never depends on the caller's
        // string.
        return service_->getActionDetail(std::move(actionId));
    }
    QCoro::Task<CreateActionResponse> createAction(CreateActionRequest request) override {
        return service_->createAction(std::move(request));
    }
    QCoro::Task<> updateAction(UpdateActionRequest request) override {
        return service_->updateAction(std::move(request));
    }
    QCoro::Task<> deleteAction(QString actionId) override { return service_->deleteAction(std::move(actionId)); }

private:
    // Shared ownership keeps the service alive for as long as the adapter; const is enough because
    // the service's calls are const.
    std::shared_ptr<const VerdaneApiService> service_;
};

class CommitmentRemoteDatasourceImpl : public CommitmentRemoteDatasource {
public:
    explicit CommitmentRemoteDatasourceImpl(std::shared_ptr<const VerdaneApiService> service)
        : service_(std::move(service)) {}

    QCoro::Task<QList<CommitmentEntity>> getCommitments() override { return service_->getCommitments(); }
    QCoro::Task<CreateCommitmentResponse> createCommitment(CreateCommitmentRequest request) override {
        return service_->createCommitment(std::move(request));
    }
    QCoro::Task<> completeCommitment(QString commitmentId) override {
        return service_->completeCommitment(std::move(commitmentId));
    }
    QCoro::Task<> deleteCommitment(QString commitmentId) override {
        return service_->deleteCommitment(std::move(commitmentId));
    }

private:
    std::shared_ptr<const VerdaneApiService> service_;
};

}  // namespace verdane::domain
