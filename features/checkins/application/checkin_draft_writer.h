#pragma once
// The editor's local draft of one check-in, written one document after
// another in the order they were asked for, so an older draft never lands
// over a newer one. A failed write is told to the owner and the queue goes on.
#include "core/json/json.h"

#include <QCoroTask>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

namespace verdane {

class AccountDocumentStore;

class CheckinDraftWriter : public QObject {
    Q_OBJECT
public:
    CheckinDraftWriter(std::shared_ptr<AccountDocumentStore> store, QString key, std::function<void()> onFailure);

    static const QString& collection();

    void write(Json document);
    // Ends once every write asked for before the call has ended.
    QCoro::Task<> writesDone();
    // The page is closing: the document goes to the disk without waiting, and a failure has no one to tell.
    void writeLast(Json document);

Q_SIGNALS:
    void written();

private:
    QCoro::Task<> drain();

    std::shared_ptr<AccountDocumentStore> store_;
    QString key_;
    std::function<void()> onFailure_;
    std::deque<Json> queued_;
    bool writing_ = false;
    qint64 asked_ = 0;
    qint64 done_ = 0;
};

}  // namespace verdane
