#pragma once
// The AI memory as the service answers it: its switches, the facts it holds
// and the version a change is sent with. It keeps the object it was made
// from, unknown keys included; a fact list of the wrong shape is refused with
// the format error when it is read, so that the page shows what it could read
// before the error. Anything but an object is refused with
// DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

#include <vector>

namespace verdane {

class MemoryFact {
public:
    static MemoryFact fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // Texts as they are, other values as written, "" for none.
    QString text() const;
    QString id() const;

    bool operator==(const MemoryFact&) const = default;

private:
    explicit MemoryFact(Json json) : json_(std::move(json)) {}
    Json json_;
};

class UserMemory {
public:
    static UserMemory fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    bool enabled() const;
    bool available() const;
    bool updating() const;
    // The account's level is too low: only an explicit false says so.
    bool vipIneligible() const;
    QString requiredVipLevel() const;
    bool hasLastError() const;
    // DataFormatException unless "facts" is a list of objects.
    std::vector<MemoryFact> facts() const;
    QString instructions() const;
    // Sent back unchanged with the next change; null when it names none.
    Json version() const;

    bool operator==(const UserMemory&) const = default;

private:
    explicit UserMemory(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
