#pragma once
// Draft writes of one composer, landing in the order they were made, and
// finishing even when the composer is gone (its last draft is written as it
// closes). Upload and send wait for the chain before they write themselves.
#include "core/json/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace verdane {

class CommunicationRepository;

class DraftWriteChain : public QObject, public std::enable_shared_from_this<DraftWriteChain> {
    Q_OBJECT
public:
    DraftWriteChain(std::shared_ptr<CommunicationRepository> repository, QString key);

    // Queues a write of `record`; `failed` runs with the error when it fails.
    void write(Json record, std::function<void(std::exception_ptr)> failed = {});
    // Completes once every queued write has landed.
    QCoro::Task<> idle();
    bool writing() const { return writing_; }

Q_SIGNALS:
    void drained();

private:
    struct Queued {
        Json record;
        std::function<void(std::exception_ptr)> failed;
    };
    static QCoro::Task<> drain(std::shared_ptr<DraftWriteChain> chain);

    std::shared_ptr<CommunicationRepository> repository_;
    QString key_;
    std::deque<Queued> queue_;
    bool writing_ = false;
};

}  // namespace verdane
