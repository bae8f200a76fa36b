/*
 * Gives a test its own initialized diagnostic store, backed by a temporary home directory, and a
 * provider container that serves that same store. Tests pass `store` straight to the code they
 * check, while widgets reach it once publishOn() has tied the container to their window.
 * storedFailure() and withReference() work as a pair: the first puts an event in the store, the
 * second writes an error text that points to it by id.
 */
#pragma once
// A real diagnostics store in a temporary VERDANE_HOME, published through a
// provider container on a themed window.
#include "core/di/provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/theme/app_scope.h"
#include "tests/support/async.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace verdane::test {

class ErrorDetailsFixture : public ::testing::Test {
public:
    void SetUp() override {
        previousHome_ = qgetenv("VERDANE_HOME");
        ASSERT_TRUE(home_.isValid());
        // Must come before the store is built and initialized, so that the store finds the
        // temporary path and not the real home.
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        store = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = QStringLiteral("https://api.example.com/api")});
        await(store->initialize());
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{diagnosticStoreProvider.overrideWithValue(store)});
    }

    void TearDown() override {
        // The container's override refers to the store, so the container goes first; the
        // environment is put back once both are released.
        container.reset();
        store.reset();
        qputenv("VERDANE_HOME", previousHome_);
    }

    // A window the views can reach the container from.
    void publishOn(QWidget* root) { setAppProviderContainer(root, container.get()); }

    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // A failed request's event, stored.
    NetworkDiagnostic storedFailure(QString code = QStringLiteral("NET_TIMEOUT")) {
        NetworkDiagnostic event{.id = newId(),
                                .at = QDateTime::currentDateTime(),
                                .code = std::move(code),
                                .method = QStringLiteral("GET"),
                                .route = QStringLiteral("/api/goals/*"),
                                .cause = QStringLiteral("timeout"),
                                .responseSource = QStringLiteral("none")};
        store->add(event);
        return event;
    }

    // For example "Request timed out", "NET_TIMEOUT" and an id give "Request timed out", a line
    // feed, then "[NET_TIMEOUT · id]" with nothing after the bracket.
    static QString withReference(const QString& message, const QString& code, const QString& id) {
        return message + QStringLiteral("\n[") + code + QStringLiteral(" \u00B7 ") + id + QLatin1Char(']');
    }

    std::shared_ptr<DiagnosticStore> store;
    std::unique_ptr<ProviderContainer> container;

private:
    QTemporaryDir home_;
    QByteArray previousHome_;
};

}  // namespace verdane::test
