#pragma once
// A record a seed partner shared, as the service answers it. It keeps the
// object it was made from, unknown keys included; texts are read tolerantly
// (a missing title is ""), while a name list or an image count of the wrong
// shape is refused with the format error when it is read, so that the page
// shows what it could read before the error. Anything but an object is
// refused with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

class SharedSeedRecord {
public:
    static SharedSeedRecord fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString title() const;
    QString description() const;
    // Epoch ms, when it is a number.
    std::optional<qint64> timestamp() const;
    // The plain seed names, then the custom ones, joined with "、".
    QString seedNames() const;
    QStringList goalTitles() const;
    // 0 when it names none.
    qint64 imageCount() const;

    bool operator==(const SharedSeedRecord&) const = default;

private:
    explicit SharedSeedRecord(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
