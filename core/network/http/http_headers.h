#pragma once
// Request headers: names compare without case, insertion order is kept, and a
// value is a text, a list of texts or null (a null value is never sent).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace verdane {

class HttpHeaders {
public:
    struct Entry {
        QString name;
        QVariant value;
    };

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QString, QVariant>> entries);

    // Replaces the value of a header of the same name (in any case) in place, else appends.
    void set(const QString& name, QVariant value);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    // Null when absent.
    QVariant value(const QString& name) const;
    // The first text of the value; nullopt when absent or null.
    std::optional<QString> text(const QString& name) const;
    // Every header of `other` set over these.
    void merge(const HttpHeaders& other);

    const QList<Entry>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    qsizetype indexOf(const QString& name) const;
    QList<Entry> entries_;
};

// The texts of a header value: each element's text for a list, else the value's text.
QStringList headerValueTexts(const QVariant& value);

}  // namespace verdane
