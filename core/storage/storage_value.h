#pragma once
// The values a StorageService can be asked to keep. Only text, integer,
// floating-point number, boolean and text list are storable; any other C++
// type still reaches the service, as an UnsupportedStorageValue carrying its
// type name, so that the service can refuse it with "Type X is not supported".
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <concepts>
#include <type_traits>
#include <variant>

namespace verdane {

struct UnsupportedStorageValue {
    QString typeName;
};

using StorageValue = std::variant<QString, qint64, double, bool, QStringList, UnsupportedStorageValue>;

enum class StorageKind { text, integer, real, boolean, textList, unsupported };

// A requested type: its kind and the name that messages show.
struct StorageType {
    StorageKind kind;
    QString name;

    template <typename T>
    static StorageType of();
    bool operator==(const StorageType&) const = default;
};

template <typename T>
concept StorableType = std::same_as<T, QString> || std::same_as<T, qint64> || std::same_as<T, double> ||
    std::same_as<T, bool> || std::same_as<T, QStringList>;

template <typename T>
QString storageTypeName() {
    if constexpr (std::same_as<T, QString>) {
        return QStringLiteral("String");
    } else if constexpr (std::same_as<T, qint64>) {
        return QStringLiteral("int");
    } else if constexpr (std::same_as<T, double>) {
        return QStringLiteral("double");
    } else if constexpr (std::same_as<T, bool>) {
        return QStringLiteral("bool");
    } else if constexpr (std::same_as<T, QStringList>) {
        return QStringLiteral("List<String>");
    } else {
        return QString::fromLatin1(QMetaType::fromType<T>().name());
    }
}

template <typename T>
StorageType StorageType::of() {
    StorageKind kind = StorageKind::unsupported;
    if constexpr (std::same_as<T, QString>) {
        kind = StorageKind::text;
    } else if constexpr (std::same_as<T, qint64>) {
        kind = StorageKind::integer;
    } else if constexpr (std::same_as<T, double>) {
        kind = StorageKind::real;
    } else if constexpr (std::same_as<T, bool>) {
        kind = StorageKind::boolean;
    } else if constexpr (std::same_as<T, QStringList>) {
        kind = StorageKind::textList;
    }
    return StorageType{kind, storageTypeName<T>()};
}

// Wraps any value; storable types keep their value, others only their name.
template <typename T>
StorageValue toStorageValue(T value) {
    if constexpr (StorableType<T>) {
        return StorageValue(std::move(value));
    } else {
        return UnsupportedStorageValue{storageTypeName<T>()};
    }
}

QString storageValueTypeName(const StorageValue& value);

}  // namespace verdane
