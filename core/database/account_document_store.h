#pragma once
// Small JSON documents of one account in the local database, addressed by a
// collection name and a document id. Every statement is bound to the user id
// given at construction. `changed` stands in for a watched query: it fires
// after every committed write to the documents table, by any store.
#include "core/database/app_database.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AccountDocumentStore : public QObject {
    Q_OBJECT
public:
    AccountDocumentStore(std::shared_ptr<AppDatabase> database, QString userId, QObject* parent = nullptr);

    const QString& userId() const { return userId_; }

    // The document, or none when it was never written.
    QCoro::Task<std::optional<Json>> get(QString collection, QString documentId);
    // Inserts or replaces the whole document.
    QCoro::Task<> put(QString collection, QString documentId, Json document);
    QCoro::Task<> remove(QString collection, QString documentId);
    // Every document of the collection, in no defined order.
    QCoro::Task<std::vector<Json>> list(QString collection);
    // Makes the collection hold exactly these documents, in one transaction.
    QCoro::Task<> replace(QString collection, std::map<QString, Json> documents);
    // Deletes the document only when its stored text is exactly the encoding of
    // `document` (same keys in the same order, same values). True when deleted.
    QCoro::Task<bool> deleteIfUnchanged(QString collection, QString documentId, Json document);

Q_SIGNALS:
    void changed();

private:
    static Json decode(const QString& text);
    static QString encode(const Json& document);
    void requireUser() const;

    std::shared_ptr<AppDatabase> database_;
    QString userId_;
};

}  // namespace verdane
