#pragma once
// Page reads against the local test service, with their recordings in a real
// database under a temporary VERDANE_HOME.
#include "core/database/app_database.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/network/api/user_api.h"
#include "core/database/account_document_store.h"
#include "tests/support/service_chain.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace verdane::test {

class SnapshotTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        qputenv("VERDANE_HOME", home.path().toUtf8());
        database = std::make_shared<AppDatabase>(DatabaseConnection::inDocuments());
        chain = std::make_unique<ServiceChain>(service().url("/api"));
        base = chain->client->options().baseUrl;
    }
    void TearDown() override {
        // A test that took the service down leaves a fresh one for the next.
        if (!service().isRunning()) {
            service().start();
        }
        database->close();
        qunsetenv("VERDANE_HOME");
    }

    UserApi api(const QString& user = QStringLiteral("u1")) const { return UserApi(chain->client, user); }
    // The account's documents as stored, for checks beside the code under test.
    std::shared_ptr<AccountDocumentStore> documents(const QString& user = QStringLiteral("u1")) const {
        return std::make_shared<AccountDocumentStore>(database, readAccountScope(base, user));
    }
    std::optional<Json> stored(const QString& collection, const QString& id,
                               const QString& user = QStringLiteral("u1")) {
        return await(documents(user)->get(collection, id));
    }
    // Every GET answered with this data until the next reset.
    void answer(const QString& path, Json data) {
        service().script({.path = "/api" + path, .envelope = Envelope{.data = std::move(data)}});
    }
    // The connection closes before any answer: a read of `path` fails with no response.
    void drop(const QString& path) { service().script({.path = "/api" + path, .dropAfterBytes = 0}); }
    // A failure envelope with that HTTP status.
    void fail(const QString& path, int status) {
        service().script({.path = "/api" + path,
                          .status = status,
                          .envelope = Envelope{.code = status, .message = "refused", .errorCode = "REFUSED"}});
    }

    QTemporaryDir home;
    std::shared_ptr<AppDatabase> database;
    std::unique_ptr<ServiceChain> chain;
    QString base;
};

}  // namespace verdane::test
