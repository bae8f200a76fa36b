#pragma once
// One record an agent may read as context, as the context options list it:
// its id (the text form of "id", compared as the service wrote it), title and
// preview. It keeps the object it was made from, unknown keys included.
// Anything but an object is refused with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

namespace verdane {

class AiContextSource {
public:
    static AiContextSource fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // The reference's id: the text form of "id".
    QString id() const;
    // "id" as the service wrote it (null when missing): 1 and "1" are two records.
    const Json& idValue() const;
    // Texts as they are, other values as written, "" for none.
    QString title() const;
    QString preview() const;

    bool operator==(const AiContextSource&) const = default;

private:
    explicit AiContextSource(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
