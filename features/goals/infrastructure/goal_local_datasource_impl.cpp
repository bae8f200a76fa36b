#include "features/goals/infrastructure/goal_local_datasource_impl.h"

#include "core/platform/blocking_work.h"
#include "core/platform/logging.h"
#include "core/storage/storage_service.h"
#include "features/goals/infrastructure/goal_cache_element_reader.h"
#include "features/goals/infrastructure/goal_cache_writes.h"

#include <QDateTime>
#include <QStringEncoder>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace verdane {
namespace {

// The stored array, decoded; FormatException unless it is an array of objects.
Json goalCacheDecodeArray(std::string_view text) {
    std::optional<Json> decoded = json::parse(text);
    if (!decoded || !decoded->is_array()) {
        throw FormatException(QStringLiteral("The cache holds no JSON array"));
    }
    for (const Json& element : *decoded) {
        if (!element.is_object()) {
            throw FormatException(QStringLiteral("The cache holds an element that is no object"));
        }
    }
    return std::move(*decoded);
}

bool goalCacheBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// One element of a stored array, decoded; FormatException unless it is an object.
Json goalCacheDecodeElement(std::string_view text) {
    Json element = Json::parse(text.begin(), text.end(), nullptr, false);
    if (element.is_discarded()) {
        throw FormatException(QStringLiteral("The cache holds no JSON array"));
    }
    if (!element.is_object()) {
        throw FormatException(QStringLiteral("The cache holds an element that is no object"));
    }
    return element;
}

// The places of the elements of a stored array in its text, found by the
// commas between them outside strings and nested values; none when the text
// is not plainly an array. Every character that separates or nests is ASCII,
// so each element's UTF-8 is the part of the whole text's UTF-8 between the
// same commas. Each element is checked when it is decoded.
std::optional<std::vector<QStringView>> goalCacheArrayElements(QStringView text) {
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();
    qsizetype at = 0;
    while (at < size && goalCacheBlank(chars[at])) {
        ++at;
    }
    if (at == size || chars[at] != u'[') {
        return std::nullopt;
    }
    std::vector<QStringView> elements;
    qsizetype start = ++at;
    int depth = 0;
    for (; at < size; ++at) {
        const char16_t c = chars[at];
        if (c == u'"') {
            // On to the closing quote, the first one after an even run of
            // backslashes; texts are most of a cache, so they are searched
            // for quotes rather than read character by character.
            qsizetype from = at + 1;
            while (true) {
                const qsizetype quote = text.indexOf(u'"', from);
                if (quote < 0) {
                    return std::nullopt;
                }
                qsizetype backslashes = 0;
                while (quote - backslashes > from && chars[quote - backslashes - 1] == u'\\') {
                    ++backslashes;
                }
                from = quote + 1;
                if (backslashes % 2 == 0) {
                    break;
                }
            }
            at = from - 1;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if ((c == u'}' || c == u']') && depth > 0) {
            --depth;
        } else if (c == u'}') {
            return std::nullopt;
        } else if (c == u']') {
            break;
        } else if (c == u',' && depth == 0) {
            elements.push_back(text.sliced(start, at - start));
            start = at + 1;
        }
    }
    if (at >= size) {
        return std::nullopt;
    }
    const QStringView last = text.sliced(start, at - start);
    const bool emptyArray = elements.empty() && std::all_of(last.begin(), last.end(), goalCacheBlank);
    if (!emptyArray) {
        elements.push_back(last);
    }
    for (++at; at < size; ++at) {
        if (!goalCacheBlank(chars[at])) {
            return std::nullopt;
        }
    }
    return elements;
}

// Turns elements into UTF-8 one after another in one buffer, which keeps the
// room of the largest: a read holds one element's UTF-8 at a time instead of
// the whole text's.
class GoalCacheElementText {
public:
    // Valid until the next call. Without state, as QString::toUtf8 converts.
    std::string_view operator()(QStringView element) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        buffer_.resize(encoder.requiredSpace(element.size()));
        const char* end = encoder.appendToBuffer(buffer_.data(), element);
        return {buffer_.constData(), size_t(end - buffer_.constData())};
    }

private:
    QByteArray buffer_;
};

// `count` records in `parts` parts read at once on as many threads (the
// caller's among them); each part reads its records with its own reader from
// `makeReader` (a callable from an index to a record). The first failure of
// any part fails the whole.
template <typename T, typename MakeReader>
QList<T> goalCacheReadRecords(size_t count, size_t parts, const MakeReader& makeReader) {
    std::vector<QList<T>> results(parts);
    const auto readPart = [&](size_t part) {
        const size_t begin = count * part / parts;
        const size_t end = count * (part + 1) / parts;
        auto readAt = makeReader();
        results[part].reserve(qsizetype(end - begin));
        for (size_t index = begin; index < end; ++index) {
            results[part].append(readAt(index));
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
    if (parts == 1) {
        return std::move(results.front());
    }
    QList<T> records;
    records.reserve(qsizetype(count));
    for (QList<T>& part : results) {
        records.append(std::move(part));
    }
    return records;
}

// A part is given a thread of its own only when it holds about a thousand
// records: read from their text they take a few microseconds each, and on a
// busy machine each extra thread can wait a scheduler slice before it runs,
// while the whole read waits for its slowest part.
size_t goalCacheReadParts(size_t count) {
    return std::clamp<size_t>(count / 1024, 1, size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
}

// Tells the observer where a step runs: on the thread that asked, or on another.
void goalCacheReport(const GoalCacheCodecObserver& observer, GoalCacheCodecStep step, QThread* caller) {
    if (observer) {
        observer(step, QThread::currentThread() != caller);
    }
}

// Reads one element's record straight from its text in the form the cache is
// written in; none for any other text.
template <typename T>
using GoalCacheWrittenForm = std::function<std::optional<T>(std::string_view)>;

// How the records of one cache are read: `read` from a decoded element, and,
// when given, by what `writtenForm` makes for each part of a read.
template <typename T>
struct GoalCacheReader {
    T (*read)(const Json&);
    GoalCacheWrittenForm<T> (*writtenForm)() = nullptr;
};

// Reads the elements of one part of a read, one after another: in the written
// form where there is one, else decoded and read by `read`.
template <typename T>
class GoalCachePartReader {
public:
    explicit GoalCachePartReader(const GoalCacheReader<T>& reader)
        : read_(reader.read), written_(reader.writtenForm ? reader.writtenForm() : nullptr) {}

    T operator()(std::string_view element) {
        if (written_) {
            if (std::optional<T> record = written_(element)) {
                return std::move(*record);
            }
        }
        return read_(goalCacheDecodeElement(element));
    }

private:
    T (*read_)(const Json&);
    GoalCacheWrittenForm<T> written_;
};

const GoalCacheReader<Goal> goalReader{&Goal::fromJson, [] { return GoalCacheWrittenForm<Goal>(WrittenGoalReader()); }};

// The stored records; the empty list for anything unreadable. A large text is
// decoded and its records read on a worker, which hands back the finished list.
template <typename T>
QCoro::Task<QList<T>> goalCacheRead(std::shared_ptr<StorageService> storage, QString key,
                                    GoalCacheCodecObserver observer, GoalCacheReader<T> read) {
    try {
        auto reading = storage->get<QString>(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text) {
            co_return QList<T>{};
        }
        const QString stored = *text;
        const bool large = stored.size() >= goalCacheDecodeThreshold;
        const auto decode = [stored, read, large, observer, caller = QThread::currentThread()] {
            goalCacheReport(observer, GoalCacheCodecStep::decode, caller);
            // Each element is turned into UTF-8, decoded and read where it is
            // found, so a large text is decoded in parts at once; a text that
            // is not plainly an array is decoded whole, which rejects it as
            // before.
            if (const std::optional<std::vector<QStringView>> elements = goalCacheArrayElements(stored)) {
                const size_t count = elements->size();
                return goalCacheReadRecords<T>(count, large ? goalCacheReadParts(count) : 1, [&] {
                    return [&, utf8 = GoalCacheElementText(), part = GoalCachePartReader<T>(read)](
                               size_t index) mutable { return part(utf8((*elements)[index])); };
                });
            }
            const QByteArray utf8 = stored.toUtf8();
            const Json array = goalCacheDecodeArray(std::string_view(utf8.constData(), size_t(utf8.size())));
            return goalCacheReadRecords<T>(array.size(), 1, [&] {
                return [&](size_t index) { return read.read(array[index]); };
            });
        };
        if (!large) {
            co_return decode();
        }
        auto decoding = runBlocking(decode);
        co_return co_await std::move(decoding);
    } catch (const std::exception& error) {
        qCDebug(lcFeatures) << "Unreadable cache" << key << "reads as empty:" << errorText(error);
    } catch (...) {
        qCDebug(lcFeatures) << "Unreadable cache" << key << "reads as empty";
    }
    co_return QList<T>{};
}

template <typename T>
QCoro::Task<> goalCacheWrite(std::shared_ptr<StorageService> storage, QString key, GoalCacheCodecObserver observer,
                             QList<T> records) {
    Json array = Json::array();
    for (const T& record : records) {
        array.push_back(record.toJson());
    }
    const auto encode = [array = std::move(array), observer, caller = QThread::currentThread()] {
        goalCacheReport(observer, GoalCacheCodecStep::encode, caller);
        return json::dump(array);
    };
    QString text;
    if (records.size() >= goalCacheEncodeThreshold) {
        auto encoding = runBlocking(encode);
        text = co_await std::move(encoding);
    } else {
        text = encode();
    }
    auto storing = storage->set(key, std::move(text));
    co_await std::move(storing);
}

// The writes below take their turn and copies of what they touch, so they
// finish even when the data source that started them is gone meanwhile.

QCoro::Task<> goalCacheWriteStamped(GoalCacheSlot slot, QList<Goal> goals) {
    auto writing = goalCacheWrite(slot.storage, slot.key, slot.observer, std::move(goals));
    co_await std::move(writing);
    auto stamping = slot.storage->set(slot.stampKey, QDateTime::currentMSecsSinceEpoch());
    co_await std::move(stamping);
}

QCoro::Task<> goalCacheReplace(GoalCacheWrites::Turn turn, GoalCacheSlot slot, QList<Goal> goals) {
    auto myTurn = turn.ready();
    co_await myTurn;
    auto writing = goalCacheWriteStamped(std::move(slot), std::move(goals));
    co_await std::move(writing);
}

QCoro::Task<> goalCacheEdit(GoalCacheWrites::Turn turn, GoalCacheSlot slot, std::function<void(QList<Goal>&)> change) {
    auto myTurn = turn.ready();
    co_await myTurn;
    auto reading = goalCacheRead<Goal>(slot.storage, slot.key, slot.observer, goalReader);
    QList<Goal> goals = co_await std::move(reading);
    change(goals);
    auto writing = goalCacheWriteStamped(std::move(slot), std::move(goals));
    co_await std::move(writing);
}

QCoro::Task<> goalCacheClear(GoalCacheWrites::Turn turn, GoalCacheSlot slot) {
    auto myTurn = turn.ready();
    co_await myTurn;
    auto removing = slot.storage->remove(slot.key);
    co_await std::move(removing);
    auto removingStamp = slot.storage->remove(slot.stampKey);
    co_await std::move(removingStamp);
}

QCoro::Task<> goalCacheReplaceSeeds(GoalCacheWrites::Turn turn, std::shared_ptr<StorageService> storage, QString key,
                                    GoalCacheCodecObserver observer, QList<CustomSeed> seeds) {
    auto myTurn = turn.ready();
    co_await myTurn;
    auto writing = goalCacheWrite(std::move(storage), std::move(key), std::move(observer), std::move(seeds));
    co_await std::move(writing);
}

}  // namespace

GoalCacheAccess::GoalCacheAccess(std::shared_ptr<StorageService> storage, QString userId,
                                 GoalCacheCodecObserver observer, std::shared_ptr<GoalCacheWrites> writes)
    : storage(std::move(storage)),
      userId(std::move(userId)),
      observer(std::move(observer)),
      writes(writes ? std::move(writes) : std::make_shared<GoalCacheWrites>()) {}

GoalLocalDatasourceImpl::GoalLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                                 GoalCacheCodecObserver observer,
                                                 std::shared_ptr<GoalCacheWrites> writes)
    : access_(std::move(storage), std::move(userId), std::move(observer), std::move(writes)) {}

QString GoalLocalDatasourceImpl::goalsKey() const {
    return QStringLiteral("user_") + access_.userId + QStringLiteral("_goals_cache");
}

QString GoalLocalDatasourceImpl::lastSyncKey() const {
    return QStringLiteral("user_") + access_.userId + QStringLiteral("_goals_last_sync");
}

QCoro::Task<QList<Goal>> GoalLocalDatasourceImpl::getCachedGoals() {
    return goalCacheRead<Goal>(access_.storage, goalsKey(), access_.observer, goalReader);
}

GoalCacheSlot GoalLocalDatasourceImpl::slot() const {
    return {access_.storage, goalsKey(), lastSyncKey(), access_.observer};
}

QCoro::Task<> GoalLocalDatasourceImpl::cacheGoals(QList<Goal> goals) {
    return goalCacheReplace(access_.writes->join(goalsKey()), slot(), std::move(goals));
}

QCoro::Task<> GoalLocalDatasourceImpl::cacheGoal(Goal goal) {
    return goalCacheEdit(access_.writes->join(goalsKey()), slot(), [goal](QList<Goal>& goals) {
        const auto found =
            std::find_if(goals.begin(), goals.end(), [&goal](const Goal& cached) { return cached.id == goal.id; });
        if (found != goals.end()) {
            *found = goal;
        } else {
            goals.append(goal);
        }
    });
}

QCoro::Task<> GoalLocalDatasourceImpl::deleteCachedGoal(QString goalId) {
    return goalCacheEdit(access_.writes->join(goalsKey()), slot(), [goalId](QList<Goal>& goals) {
        goals.removeIf([&goalId](const Goal& cached) { return cached.id == goalId; });
    });
}

QCoro::Task<> GoalLocalDatasourceImpl::clearCache() { return goalCacheClear(access_.writes->join(goalsKey()), slot()); }

CustomSeedLocalDatasourceImpl::CustomSeedLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                                             GoalCacheCodecObserver observer,
                                                             std::shared_ptr<GoalCacheWrites> writes)
    : access_(std::move(storage), std::move(userId), std::move(observer), std::move(writes)) {}

QString CustomSeedLocalDatasourceImpl::seedsKey() const {
    return QStringLiteral("user_") + access_.userId + QStringLiteral("_custom_seeds_cache");
}

QCoro::Task<QList<CustomSeed>> CustomSeedLocalDatasourceImpl::getCachedCustomSeeds() {
    return goalCacheRead<CustomSeed>(access_.storage, seedsKey(), access_.observer,
                                     GoalCacheReader<CustomSeed>{&CustomSeed::fromJson});
}

QCoro::Task<> CustomSeedLocalDatasourceImpl::cacheCustomSeeds(QList<CustomSeed> seeds) {
    return goalCacheReplaceSeeds(access_.writes->join(seedsKey()), access_.storage, seedsKey(), access_.observer,
                                 std::move(seeds));
}

}  // namespace verdane
