/*
 * Gives session tests a signed-in store they can restart and whose time they control. startOver()
 * resets the service, makes a new home and seeds one account, then calls open(), which builds the
 * preferences, protected storage, diagnostics and session service in that order. signIn() runs a
 * login through that service and the test endpoint. The service reads now_ and reports its pauses
 * to pauses_ through callbacks into the fixture, so a test steers it by changing now_. Calling
 * open() alone keeps the files, the clock and the service state.
 */
#pragma once
// One installation of the app against the local test service: its own
// VERDANE_HOME with the real preferences and protected store, a session store
// on a clock the test moves, and a restart that makes new objects over the
// same files. Accounts are seeded into the service's "auth" state.
#include "core/auth/auth_session_service.h"
#include "core/auth/session_endpoint_client.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/platform/app_folders.h"
#include "core/storage/preferences_store.h"
#include "core/storage/protected_storage_service.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/core/storage/faulty_protected_store.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace verdane::test {

// startOver() seeds the account with these two values and the logins send them, so both sides have
// to use the same constants.
inline const QString kPhone = QStringLiteral("13800000001");
inline const QString kPassword = QStringLiteral("secret1");

class SessionTest : public TestServiceTest {
protected:
    void SetUp() override {
        // The base class comes first because startOver() already talks to the service.
        TestServiceTest::SetUp();
        startOver();
    }
    // A fresh installation and a fresh service state, for each case of a table.
    void startOver() {
        service().reset();
        if (sessions_) {
            // The old service is shut down before its home disappears: replacing home_ below
            // deletes the previous temporary folder.
            sessions_->dispose();
            sessions_.reset();
        }
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        // Comes after the reset, so that the account is part of the fresh state. The id u1 is the
        // one tests expect after signing in.
        service().setState(QStringLiteral("auth"),
                           Json{{"users", Json::array({Json{{"userId", "u1"},
                                                            {"phoneNumber", json::toStd(kPhone)},
                                                            {"password", json::toStd(kPassword)},
                                                            {"username", "Ann"}}})}});
        open();
    }
    void TearDown() override {
        // May be null here, as a test can release the service itself.
        if (sessions_) {
            sessions_->dispose();
        }
        sessions_.reset();
        qunsetenv("VERDANE_HOME");
    }

    ApiConfig config() const {
        // Read from the service when called, so the address fits the running instance. The one
        // origin serves for both arguments.
        const auto origin = *HttpsOrigin::parse(service().baseUrl());
        return ApiConfig(origin, origin);
    }

    // A new process's view of the same files.
    void open() {
        if (sessions_) {
            // Stops the old service before a second one works on the same files. The object itself
            // is released by the assignment at the end.
            sessions_->dispose();
        }
        prefs_ = await(PreferencesStore::open());
        // A new store without planned failures, so failReads has to be set after open().
        secure_ = std::make_shared<FaultyProtectedStore>();
        storage_ = std::make_shared<ProtectedStorageService>(std::make_shared<SharedPreferencesStorageService>(prefs_),
                                                             secure_);
        // Diagnostics run on real time, so moving now_ does not affect them.
        diagnostics_ = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = config().apiBaseUrl(),
                                   .clock = [] { return QDateTime::currentDateTime(); },
                                   .supportFolder = [] { return AppFolders::applicationSupport(); }});
        await(diagnostics_->initialize());
        AuthSessionSettings settings;
        settings.config = config();
        // Reads now_ at every call instead of copying it, so a test can move the time after the
        // service has been built.
        settings.clock = [this] { return now_; };
        settings.delay = [this](std::chrono::milliseconds pause) { return pauseFor(pause); };
        settings.diagnostics = diagnostics_;
        sessions_ = std::make_shared<AuthSessionService>(storage_, std::move(settings));
    }

    // Records the pause and finishes at once. The list grows over the whole test, and startOver()
    // does not empty it.
    QCoro::Task<> pauseFor(std::chrono::milliseconds pause) {
        pauses_.push_back(pause);
        co_return;
    }

    // Signs in through the service's login endpoint with the store's attempt.
    Json signIn() {
        // The attempt must come from the same service that accepts the answer, since a newer
        // attempt or a logout in between makes acceptLogin() return false.
        const AuthLoginAttempt attempt = await(sessions_->beginLogin(AuthSessionService::deviceName));
        SessionEndpointClient client(config(), diagnostics_);
        const Json answer = await(client.post(QStringLiteral("/auth/login"), Json{{"phoneNumber", json::toStd(kPhone)},
                                                                                  {"password", json::toStd(kPassword)},
                                                                                  {"deviceId", nullptr},
                                                                                  {"session", attempt.session}}));
        EXPECT_TRUE(await(sessions_->acceptLogin(answer, attempt)));
        return answer;
    }

    // Gives a null JSON value when the service has no document, so a lookup in it yields null.
    Json document() const { return sessions_->document().value_or(Json()); }

    // Every file under the installation's home, as bytes.
    QList<QPair<QString, QByteArray>> homeFiles() const {
        QList<QPair<QString, QByteArray>> files;
        QDirIterator it(home_->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                files.push_back({path, file.readAll()});
            }
        }
        return files;
    }

    // Declared before the stores and therefore destroyed after them, so the folder outlives the
    // objects that use it.
    std::unique_ptr<QTemporaryDir> home_;
    // Milliseconds since the epoch. Starts at the real time and then stands still until a test
    // moves it.
    qint64 now_ = QDateTime::currentMSecsSinceEpoch();
    std::vector<std::chrono::milliseconds> pauses_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<FaultyProtectedStore> secure_;
    std::shared_ptr<ProtectedStorageService> storage_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    std::shared_ptr<AuthSessionService> sessions_;
};

}  // namespace verdane::test
