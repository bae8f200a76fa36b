#pragma once
// The application's plain settings file: a JSON object of typed values (bool,
// integer, double, text, text list) in the application-support folder. Reads
// come from an in-memory copy; each change is written to disk atomically on a
// background writer, in the order the changes were made, and the returned task
// completes once that change is on disk.
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace verdane {

class PreferencesStore : public std::enable_shared_from_this<PreferencesStore> {
public:
    using Value = std::variant<bool, qint64, double, QString, QStringList>;

    // "shared_preferences.json" in the application-support folder.
    static QString defaultFilePath();
    // Loads the file (absent means empty). A file that is not a JSON object
    // fails with FormatException; values of other JSON types are skipped.
    static QCoro::Task<std::shared_ptr<PreferencesStore>> open(QString filePath = defaultFilePath());

    ~PreferencesStore();

    const QString& filePath() const { return filePath_; }
    bool containsKey(const QString& key) const;
    QStringList keys() const;
    std::optional<Value> value(const QString& key) const;

    // Typed readers: nullopt when absent; a value of another type fails with
    // StateError instead of being converted.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Changes the in-memory copy at once; completes when the file holds the
    // change, or fails with the I/O error.
    QCoro::Task<> setValue(QString key, Value value);
    QCoro::Task<> setBool(QString key, bool value) { return setValue(std::move(key), value); }
    QCoro::Task<> setInt(QString key, qint64 value) { return setValue(std::move(key), value); }
    QCoro::Task<> setDouble(QString key, double value) { return setValue(std::move(key), value); }
    QCoro::Task<> setString(QString key, QString value) { return setValue(std::move(key), std::move(value)); }
    QCoro::Task<> setStringList(QString key, QStringList value) { return setValue(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key);
    // Completes once every change made so far is on disk (another reader of
    // the file sees them).
    QCoro::Task<> written();

private:
    struct Token {};

public:
    PreferencesStore(Token, QString filePath, std::map<QString, Value> values);

private:
    template <typename T>
    std::optional<T> typed(const QString& key, const char* typeName) const;
    QCoro::Task<> persist();

    QString filePath_;
    std::map<QString, Value> values_;
    // One thread, so that snapshots reach the disk in the order they were taken.
    QThreadPool writer_;
};

// The type name of a stored value ("bool", "int", "double", "String", "List<String>").
QString preferenceTypeName(const PreferencesStore::Value& value);

}  // namespace verdane
