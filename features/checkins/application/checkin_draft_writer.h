#pragma once
// The editor's local draft of one check-in, written one document after
// another in the order they were asked for, so an older draft never lands
// over a newer one. A failed write is told to the owner and the queue goes on.
#include "core/json/json.h"
#include "core/storage/serial_writes.h"

#include <QCoroTask>
#include <QObject>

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
    // The page is closing: the document goes to the disk after the writes asked
    // for before it, without the page waiting, and a failure has no one to tell.
    void writeLast(Json document);

Q_SIGNALS:
    void written();

private:
    SerialWrites::Write put(Json document) const;

    std::shared_ptr<AccountDocumentStore> store_;
    QString key_;
    std::function<void()> onFailure_;
    SerialWrites writes_;
};

}  // namespace verdane
