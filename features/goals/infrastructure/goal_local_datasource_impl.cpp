#include "features/goals/infrastructure/goal_local_datasource_impl.h"

#include "core/storage/operation_chain.h"
#include "core/storage/storage_service.h"
#include "features/goals/infrastructure/json_array_elements.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <functional>
#include <vector>

namespace verdane {
namespace {

using GoalCacheMaps = std::vector<Json>;

// A JSON array whose every element is an object; FormatException otherwise.
GoalCacheMaps goalCacheDecodeMaps(const QString& text) {
    std::optional<Json> decoded = json::parse(text);
    if (!decoded || !decoded->is_array()) {
        throw FormatException(QStringLiteral("The cache holds no JSON array"));
    }
    GoalCacheMaps maps;
    maps.reserve(decoded->size());
    for (Json& element : *decoded) {
        if (!element.is_object()) {
            throw FormatException(QStringLiteral("The cache holds an element that is no object"));
        }
        maps.push_back(std::move(element));
    }
    return maps;
}

QString goalCacheEncodeMaps(const GoalCacheMaps& maps) {
    Json array = Json::array();
    for (const Json& map : maps) {
        array.push_back(map);
    }
    return json::dump(array);
}

// Runs `work` on a short-lived worker when `offThread`, else here; the
// worker's failure comes back as it is.
template <typename Result>
QCoro::Task<Result> goalCacheRun(bool offThread, GoalCacheCodecStep step, GoalCacheCodecObserver observer,
                                 std::function<Result()> work) {
    QThread* caller = QThread::currentThread();
    const std::function<void()> report = [observer, step, caller] {
        if (observer) {
            observer(step, QThread::currentThread() != caller);
        }
    };
    if (!offThread) {
        report();
        co_return work();
    }
    using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work), report]() -> Outcome {
        report();
        try {
            return {work(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
    auto finishing = qCoro(future).waitForFinished();
    Outcome outcome = co_await std::move(finishing);
    if (outcome.second) {
        std::rethrow_exception(outcome.second);
    }
    co_return std::move(*outcome.first);
}

// Every element of a large stored array, decoded and read in parts on
// several workers at once; the first failure of any part fails the whole.
template <typename T>
QList<T> goalCacheReadInParts(const QString& text, T (*read)(const Json&)) {
    const std::string utf8 = text.toStdString();
    const std::vector<std::string_view> elements = jsonArrayElements(utf8);
    const size_t parts =
        std::clamp<size_t>(elements.size() / 128, 1, size_t(std::clamp(QThread::idealThreadCount(), 1, 4)));
    std::vector<QList<T>> results(parts);
    const auto readPart = [&](size_t part) {
        const size_t begin = elements.size() * part / parts;
        const size_t end = elements.size() * (part + 1) / parts;
        results[part].reserve(qsizetype(end - begin));
        for (size_t index = begin; index < end; ++index) {
            const Json element = Json::parse(elements[index]);
            if (!element.is_object()) {
                throw FormatException(QStringLiteral("The cache holds an element that is no object"));
            }
            results[part].append(read(element));
        }
    };
    std::vector<QFuture<void>> running;
    for (size_t part = 1; part < parts; ++part) {
        running.push_back(QtConcurrent::run([&readPart, part] { readPart(part); }));
    }
    std::exception_ptr failure;
    try {
        readPart(0);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every part ends before the text and the results they share go away.
    for (QFuture<void>& part : running) {
        try {
            part.waitForFinished();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    QList<T> records;
    records.reserve(qsizetype(elements.size()));
    for (QList<T>& part : results) {
        records.append(std::move(part));
    }
    return records;
}

// The stored records read with `read`; the empty list for anything unreadable.
// A large text is decoded and its records read on workers, which hand back the
// finished list.
template <typename T>
QCoro::Task<QList<T>> goalCacheRead(std::shared_ptr<StorageService> storage, QString key,
                                    GoalCacheCodecObserver observer, T (*read)(const Json&)) {
    try {
        auto reading = storage->get<QString>(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text) {
            co_return QList<T>{};
        }
        const QString stored = *text;
        const bool large = stored.size() >= goalCacheDecodeThreshold;
        auto decoding = goalCacheRun<QList<T>>(large, GoalCacheCodecStep::decode, observer, [stored, read, large] {
            if (large) {
                return goalCacheReadInParts<T>(stored, read);
            }
            QList<T> records;
            for (const Json& map : goalCacheDecodeMaps(stored)) {
                records.append(read(map));
            }
            return records;
        });
        co_return co_await std::move(decoding);
    } catch (const std::exception& error) {
        qDebug() << "Unreadable cache" << key << "reads as empty:" << errorText(error);
    } catch (...) {
        qDebug() << "Unreadable cache" << key << "reads as empty";
    }
    co_return QList<T>{};
}

template <typename T>
QCoro::Task<> goalCacheWrite(std::shared_ptr<StorageService> storage, QString key, GoalCacheCodecObserver observer,
                             QList<T> records) {
    GoalCacheMaps maps;
    maps.reserve(size_t(records.size()));
    for (const T& record : records) {
        maps.push_back(record.toJson());
    }
    auto encoding = goalCacheRun<QString>(records.size() >= goalCacheEncodeThreshold, GoalCacheCodecStep::encode,
                                          observer, [maps = std::move(maps)] { return goalCacheEncodeMaps(maps); });
    QString text = co_await std::move(encoding);
    auto storing = storage->set(key, std::move(text));
    co_await std::move(storing);
}

// One chain per store and key: every data source of a user's cache shares it.
OperationChain& goalCacheChain(const StorageService* storage, const QString& key) {
    static QHash<QString, std::shared_ptr<OperationChain>> chains;
    const QString id = QString::number(quintptr(storage), 16) + QLatin1Char('/') + key;
    auto& chain = chains[id];
    if (!chain) {
        chain = std::make_shared<OperationChain>();
    }
    return *chain;
}

}  // namespace

GoalLocalDatasourceImpl::GoalLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                                 GoalCacheCodecObserver observer)
    : storage_(std::move(storage)), userId_(std::move(userId)), observer_(std::move(observer)) {}

QString GoalLocalDatasourceImpl::goalsKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_goals_cache");
}

QString GoalLocalDatasourceImpl::lastSyncKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_goals_last_sync");
}

QCoro::Task<QList<Goal>> GoalLocalDatasourceImpl::getCachedGoals() {
    return goalCacheRead<Goal>(storage_, goalsKey(), observer_, &Goal::fromJson);
}

QCoro::Task<> GoalLocalDatasourceImpl::writeGoals(QList<Goal> goals) {
    auto writing = goalCacheWrite(storage_, goalsKey(), observer_, std::move(goals));
    co_await std::move(writing);
    auto stamping = storage_->set(lastSyncKey(), QDateTime::currentMSecsSinceEpoch());
    co_await std::move(stamping);
}

QCoro::Task<> GoalLocalDatasourceImpl::cacheGoals(QList<Goal> goals) {
    OperationChain::Turn turn = goalCacheChain(storage_.get(), goalsKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto writing = writeGoals(std::move(goals));
    co_await std::move(writing);
}

QCoro::Task<> GoalLocalDatasourceImpl::cacheGoal(Goal goal) {
    OperationChain::Turn turn = goalCacheChain(storage_.get(), goalsKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto reading = getCachedGoals();
    QList<Goal> goals = co_await std::move(reading);
    const auto found =
        std::find_if(goals.begin(), goals.end(), [&goal](const Goal& cached) { return cached.id == goal.id; });
    if (found != goals.end()) {
        *found = std::move(goal);
    } else {
        goals.append(std::move(goal));
    }
    auto writing = writeGoals(std::move(goals));
    co_await std::move(writing);
}

QCoro::Task<> GoalLocalDatasourceImpl::deleteCachedGoal(QString goalId) {
    OperationChain::Turn turn = goalCacheChain(storage_.get(), goalsKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto reading = getCachedGoals();
    QList<Goal> goals = co_await std::move(reading);
    goals.removeIf([&goalId](const Goal& cached) { return cached.id == goalId; });
    auto writing = writeGoals(std::move(goals));
    co_await std::move(writing);
}

QCoro::Task<> GoalLocalDatasourceImpl::clearCache() {
    OperationChain::Turn turn = goalCacheChain(storage_.get(), goalsKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto removing = storage_->remove(goalsKey());
    co_await std::move(removing);
    auto removingStamp = storage_->remove(lastSyncKey());
    co_await std::move(removingStamp);
}

CustomSeedLocalDatasourceImpl::CustomSeedLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                                             GoalCacheCodecObserver observer)
    : storage_(std::move(storage)), userId_(std::move(userId)), observer_(std::move(observer)) {}

QString CustomSeedLocalDatasourceImpl::seedsKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_custom_seeds_cache");
}

QCoro::Task<QList<CustomSeed>> CustomSeedLocalDatasourceImpl::getCachedCustomSeeds() {
    return goalCacheRead<CustomSeed>(storage_, seedsKey(), observer_, &CustomSeed::fromJson);
}

QCoro::Task<> CustomSeedLocalDatasourceImpl::cacheCustomSeeds(QList<CustomSeed> seeds) {
    OperationChain::Turn turn = goalCacheChain(storage_.get(), seedsKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto writing = goalCacheWrite(storage_, seedsKey(), observer_, std::move(seeds));
    co_await std::move(writing);
}

}  // namespace verdane
