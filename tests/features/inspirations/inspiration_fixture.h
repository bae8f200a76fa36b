#pragma once
// The inspirations against the test service: the app's container signed in as
// "u1", its reads, drafts, writes and analyses, and helpers to seed records and
// read the journal.
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/pending_operation_store.h"
#include "core/network/api/user_api.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_analysis.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_simple_writes.h"
#include "features/inspirations/infrastructure/inspiration_store.h"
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

    std::shared_ptr<InspirationStore> store() { return container().read(inspirationStoreProvider); }
    std::shared_ptr<InspirationReads> reads() { return container().read(inspirationReadsProvider); }
    std::shared_ptr<InspirationDrafts> drafts() { return container().read(inspirationDraftsProvider); }
    std::shared_ptr<InspirationSimpleWrites> writes() { return container().read(inspirationSimpleWritesProvider); }
    std::shared_ptr<InspirationAnalysis> analyses() { return container().read(inspirationAnalysisProvider); }

    // Requests of u1 over the app's client that pass the inspirations by, as another device's would.
    UserApi otherDevice() { return UserApi(container().read(apiClientProvider)->httpClient(), QStringLiteral("u1")); }

    // A record made on the service through the client, as another device would.
    InspirationRecord seedRecord(const QString& content, const QString& title = {}, QStringList tagIds = {}) {
        const Json body{{"title", json::toStd(title)},
                        {"content", json::toStd(content)},
                        {"recordedAt", 1767225600000},
                        {"tagIds", json::fromStringList(tagIds)},
                        {"requestId", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))}};
        return InspirationRecord::fromJson(
            await(otherDevice().request(QStringLiteral("POST"), QStringLiteral("/inspirations"), {.body = body})));
    }

    std::optional<Json> entry(const QString& key) { return await(store()->journal()->get(key)); }

    QString syncState(const QString& localId) {
        for (const Json& draft : await(drafts()->drafts())) {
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
