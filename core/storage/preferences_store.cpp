/*
 * Serves typed settings from a map in memory and mirrors that map to a JSON file. open() loads the
 * file off the calling thread and builds the store around the result. Each change updates the map
 * first, then persist() turns the whole map into JSON and hands that snapshot to writer_, whose
 * single thread saves the snapshots one after another. Reads therefore see a change before it is
 * on disk.
 */
#include "core/storage/preferences_store.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"
#include "core/platform/app_folders.h"
#include "core/platform/blocking_work.h"
#include "core/storage/atomic_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace verdane {
namespace {

// Returns nullopt for null, nested objects and mixed lists, which load() then leaves out.
std::optional<PreferencesStore::Value> fromJson(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // The stored notation decides the type: 3 becomes a qint64, while 3.0 fails this test and
    // becomes a double.
    if (value.is_number_integer()) {
        return static_cast<qint64>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    if (value.is_array()) {
        QStringList list;
        for (const Json& item : value) {
            // One item that is not text rejects the whole list, so ["a", 1] gives nullopt rather
            // than ["a"]. An empty array gives an empty list.
            if (!item.is_string()) {
                return std::nullopt;
            }
            list.append(json::toQt(item.get<std::string>()));
        }
        return list;
    }
    return std::nullopt;
}

Json toJson(const PreferencesStore::Value& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return json::toStd(v);
            } else if constexpr (std::is_same_v<V, QStringList>) {
                return json::fromStringList(v);
            } else {
                // bool, qint64 and double convert directly. A double of 2 is dumped as 2.0, so it
                // comes back as a double and not as an integer.
                return v;
            }
        },
        value);
}

std::map<QString, PreferencesStore::Value> load(const QString& path) {
    std::map<QString, PreferencesStore::Value> values;
    QFile file(path);
    if (!file.exists()) {
        return values;
    }
    // A file that exists but cannot be opened is an error, not an empty map; otherwise the next
    // change would overwrite settings that were merely unreadable.
    if (!file.open(QIODevice::ReadOnly)) {
        throw StateError(QStringLiteral("Cannot read preferences file %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    auto document = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!document || !document->is_object()) {
        throw FormatException(QStringLiteral("Preferences file %1 is not a JSON object").arg(path));
    }
    for (const auto& [key, item] : document->items()) {
        // Skipped entries do not reach the map, and persist() writes only the map, so the next
        // change drops them from the file.
        if (auto value = fromJson(item)) {
            values.emplace(json::toQt(key), std::move(*value));
        }
    }
    return values;
}

// Runs on the writer thread. The parent folder is created on each save, so it need not exist
// beforehand.
void save(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const auto failure = writeFileAtomically(path, bytes)) {
        throw StateError(QStringLiteral("Cannot write preferences file %1: %2").arg(path, *failure));
    }
}

}  // namespace

QString preferenceTypeName(const PreferencesStore::Value& value) {
    // Indexed by the variant's alternative, so the order must match the one in Value: a qint64 has
    // index 1 and gives "int". A new alternative needs a name at the same position.
    static const char* const names[] = {"bool", "int", "double", "String", "List<String>"};
    return QString::fromLatin1(names[value.index()]);
}

QString PreferencesStore::defaultFilePath() {
    return QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("shared_preferences.json"));
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open(QString filePath) {
    // The job captures a copy of the path because the original is moved into the store afterwards.
    auto loading = runBlocking([filePath] { return load(filePath); });
    auto values = co_await std::move(loading);
    // Token is private, which keeps outside code from calling the public constructor that
    // make_shared needs. Every store thus belongs to a shared_ptr, as shared_from_this() requires.
    co_return std::make_shared<PreferencesStore>(Token{}, std::move(filePath), std::move(values));
}

PreferencesStore::PreferencesStore(Token, QString filePath, std::map<QString, Value> values)
    : filePath_(std::move(filePath)), values_(std::move(values)) {
    writer_.setMaxThreadCount(1);
}

// Blocks until the saves already queued on the writer have run.
PreferencesStore::~PreferencesStore() { writer_.waitForDone(); }

bool PreferencesStore::containsKey(const QString& key) const { return values_.count(key) != 0; }

// The map is ordered, so the keys come out sorted.
QStringList PreferencesStore::keys() const {
    QStringList result;
    for (const auto& entry : values_) {
        result.append(entry.first);
    }
    return result;
}

std::optional<PreferencesStore::Value> PreferencesStore::value(const QString& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

template <typename T>
std::optional<T> PreferencesStore::typed(const QString& key, const char* typeName) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    // The stored type must match exactly: getDouble() on an integer 3 throws and does not return
    // 3.0.
    if (const T* v = std::get_if<T>(&it->second)) {
        return *v;
    }
    throw StateError(QStringLiteral("The value of %1 is a %2, not a %3")
                         .arg(key, preferenceTypeName(it->second), QString::fromLatin1(typeName)));
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const { return typed<bool>(key, "bool"); }
std::optional<qint64> PreferencesStore::getInt(const QString& key) const { return typed<qint64>(key, "int"); }
std::optional<double> PreferencesStore::getDouble(const QString& key) const { return typed<double>(key, "double"); }
std::optional<QString> PreferencesStore::getString(const QString& key) const { return typed<QString>(key, "String"); }
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
    return typed<QStringList>(key, "List<String>");
}

// The new value stays in memory even when the save fails; the error reaches the caller through the
// returned task.
QCoro::Task<> PreferencesStore::setValue(QString key, Value value) {
    values_.insert_or_assign(std::move(key), std::move(value));
    return persist();
}

QCoro::Task<> PreferencesStore::remove(QString key) {
    // Erasing an absent key changes nothing, yet the file is still saved.
    values_.erase(key);
    return persist();
}

QCoro::Task<> PreferencesStore::written() {
    // Keeps the store, and with it writer_, alive until the wait ends.
    auto self = shared_from_this();
    // The writer has one thread: this runs after every write queued before it.
    auto waiting = runBlocking([] {}, &writer_);
    co_await std::move(waiting);
}

// The snapshot is complete before the first co_await. After setting A and then B, the first one
// holds A and the second holds both, so saving them in that order leaves the newest state in the
// file.
QCoro::Task<> PreferencesStore::persist() {
    Json document = Json::object();
    for (const auto& [key, value] : values_) {
        document[json::toStd(key)] = toJson(value);
    }
    const std::string text = document.dump();
    // This constructor copies the characters, so the job owns its data and does not depend on the
    // local text.
    QByteArray bytes(text.data(), qsizetype(text.size()));
    auto self = shared_from_this();
    // The job gets copies of path and bytes and never reads values_, which may change while it
    // runs.
    auto saving = runBlocking([path = filePath_, bytes] { save(path, bytes); }, &writer_);
    co_await std::move(saving);
}

}  // namespace verdane
