#pragma once
// The inspirations against the test service: the app's container signed in as
// "u1", its repository, and helpers to seed records and read the journal.
#include "core/network/api/user_api.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_repository.h"
#include "core/network/api/pending_operation_store.h"
#include "tests/support/signed_in_app.h"

#include <QUuid>

#include <functional>

namespace verdane::test {

// The message of the failure `action` ends with, or "" when it succeeds.
template <typename Action>
QString failureMessage(Action action) {
    try {
        action();
    } catch (const UserApiException& error) {
        return error.message();
    } catch (const FormatException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

class InspirationTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }

    std::shared_ptr<InspirationRepository> repository() { return container().read(inspirationRepositoryProvider); }

    // A record made on the service through the client, as another device would.
    InspirationRecord seedRecord(const QString& content, const QString& title = {}, QStringList tagIds = {}) {
        const Json body{{"title", json::toStd(title)},
                        {"content", json::toStd(content)},
                        {"recordedAt", 1767225600000},
                        {"tagIds", json::fromStringList(tagIds)},
                        {"requestId", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))}};
        return InspirationRecord::fromJson(await(
            repository()->api()->request(QStringLiteral("POST"), QStringLiteral("/inspirations"), {.body = body})));
    }

    std::optional<Json> entry(const QString& key) { return await(repository()->journal()->get(key)); }

    QString syncState(const QString& localId) {
        for (const Json& draft : await(repository()->drafts())) {
            if (draft["localId"] == json::toStd(localId)) {
                return json::toQt(draft["syncState"].get<std::string>());
            }
        }
        return QStringLiteral("none");
    }

    // The service's stored records of u1.
    Json serviceRecords() { return service().state(QStringLiteral("inspirations"))["u1"]["records"]; }
};

}  // namespace verdane::test
