#pragma once
// The coffee review's only client of the service: price quotes, the request
// documents of the account's collection "coffee_requests" (written before
// anything is sent), the streamed analysis, recovery of an uncertain request
// by its id, and the history with the older daily summaries of the local
// analysis tables.
#include "core/json/json.h"
#include "features/coffee/domain/coffee_entities.h"
#include "features/coffee/domain/coffee_rules.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AccountDocumentStore;
class AiSseDecoder;
class AppDatabase;
class CancelToken;
class HttpClient;
class UserApi;

inline const QString kCoffeeRequests = QStringLiteral("coffee_requests");

class CoffeeSendStream;

class CoffeeRepository : public std::enable_shared_from_this<CoffeeRepository> {
public:
    using Clock = std::function<qint64()>;

    // Made with std::make_shared. `clock` gives epoch ms (the system clock unless given).
    CoffeeRepository(std::shared_ptr<UserApi> api, std::shared_ptr<HttpClient> client,
                     std::shared_ptr<AccountDocumentStore> store, std::shared_ptr<AppDatabase> database,
                     Clock clock = {});

    // Nothing (a Daily request) passes, and 1..500 distinct non-empty ids.
    static void validateSelection(const std::optional<QStringList>& selection);
    QCoro::Task<Json> quote(std::optional<QStringList> selection) const;
    QCoro::Task<Json> prepare(std::optional<QStringList> selection, double maximumAcceptedCharge) const;
    // Document maps as the request moves on; starts when first read.
    std::shared_ptr<CoffeeSendStream> send(Json document) const;
    QCoro::Task<Json> recover(Json document) const;
    // Newest first. The entries are made on the database worker and, once let go, freed there again.
    QCoro::Task<std::shared_ptr<const std::vector<CoffeeRequest>>> history() const;

    qint64 now() const { return clock_(); }

private:
    friend class CoffeeSendStream;
    QCoro::Task<> store(Json document) const;

    std::shared_ptr<UserApi> api_;
    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<AccountDocumentStore> store_;
    std::shared_ptr<AppDatabase> database_;
    Clock clock_;
};

class CoffeeSendStream : public std::enable_shared_from_this<CoffeeSendStream> {
public:
    CoffeeSendStream(std::shared_ptr<const CoffeeRepository> repository, Json document);
    ~CoffeeSendStream();
    // The next document map; nullopt at the end.
    QCoro::Task<std::optional<Json>> next();
    // Stops at the next emission; nothing more is written.
    void cancel();

private:
    QCoro::Task<std::optional<Json>> begin();
    QCoro::Task<std::optional<Json>> open();
    QCoro::Task<std::optional<Json>> streamed();
    QCoro::Task<std::optional<Json>> failed(std::exception_ptr failure);

    std::shared_ptr<const CoffeeRepository> repository_;
    Json given_;
    Json working_;
    std::shared_ptr<CancelToken> cancelToken_;
    std::unique_ptr<AiSseDecoder> decoder_;
    QString text_;
    bool done_ = false;
    enum class Phase { start, streaming, ended } phase_ = Phase::start;
    std::exception_ptr finalFailure_;
    bool cancelled_ = false;
};

}  // namespace verdane
