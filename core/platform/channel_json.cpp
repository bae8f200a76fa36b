/*
 * Converts values recursively between QVariant and Json. Each direction picks a case by the
 * value's type, and lists and maps call the same function again for their items, so nesting is
 * kept. An invalid or null variant becomes JSON null, and null comes back as an invalid QVariant.
 */
#include "core/platform/channel_json.h"

#include <QVariantList>
#include <QVariantMap>

namespace verdane {

Json jsonFromChannelValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& item : value.toList()) {
            list.push_back(jsonFromChannelValue(item));
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        Json map = Json::object();
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            map[json::toStd(it.key())] = jsonFromChannelValue(it.value());
        }
        return map;
    }
    // Any other type, strings included, goes through QVariant's own text conversion; a type that
    // has none gives an empty text.
    default:
        return json::toStd(value.toString());
    }
}

QVariant channelValueFromJson(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // Tested before is_number, which is true for integers too: 3 comes back as a qint64, 3.0 as a
    // double.
    if (value.is_number_integer()) {
        return QVariant::fromValue(value.get<qint64>());
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    if (value.is_array()) {
        QVariantList list;
        for (const Json& item : value) {
            list.push_back(channelValueFromJson(item));
        }
        return list;
    }
    if (value.is_object()) {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it) {
            map.insert(json::toQt(it.key()), channelValueFromJson(it.value()));
        }
        return map;
    }
    return {};
}

}  // namespace verdane
