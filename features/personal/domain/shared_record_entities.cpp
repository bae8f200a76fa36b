/*
 * Reads a shared record out of the JSON object that fromJson has checked and stored. The getters
 * go through json::memberOrNull and parse on each call, so a malformed list or count throws from
 * its own getter while the other getters keep working.
 */
#include "features/personal/domain/shared_record_entities.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api.h"

#include <cmath>

namespace verdane {
namespace {

// A null list counts as empty, any other non-array throws. Elements that are not strings are kept
// as their JSON text, so none is dropped: ["a", 7] gives "a" and "7".
QStringList sharedNames(const Json& record, const char* key) {
    QStringList names;
    const Json& list = json::memberOrNull(record, key);
    if (list.is_null()) {
        return names;
    }
    if (!list.is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    for (const Json& name : list) {
        names.append(name.is_string() ? json::toQt(name.get<std::string>()) : json::dump(name));
    }
    return names;
}

QString sharedText(const Json& record, const char* key) {
    const Json& text = json::memberOrNull(record, key);
    return text.is_string() ? json::toQt(text.get<std::string>()) : QString();
}

}  // namespace

SharedSeedRecord SharedSeedRecord::fromJson(const Json& value) { return SharedSeedRecord(objectJson(value)); }

QString SharedSeedRecord::title() const { return sharedText(json_, "title"); }
QString SharedSeedRecord::description() const { return sharedText(json_, "description"); }

std::optional<qint64> SharedSeedRecord::timestamp() const {
    const Json& at = json::memberOrNull(json_, "timestamp");
    // The number is read as a double, so a fractional value is accepted and cut toward zero:
    // 1500.9 gives 1500. A text gives no timestamp.
    return at.is_number() ? std::optional(static_cast<qint64>(std::trunc(at.get<double>()))) : std::nullopt;
}

QString SharedSeedRecord::seedNames() const {
    // ["a", "b"] and ["c"] give "a、b、c". If either list is malformed the call throws, with no
    // partial text.
    return (sharedNames(json_, "seedNames") + sharedNames(json_, "customSeedNames")).join(QStringLiteral("、"));
}

QStringList SharedSeedRecord::goalTitles() const { return sharedNames(json_, "goalTitles"); }

qint64 SharedSeedRecord::imageCount() const {
    const Json& count = json::memberOrNull(json_, "imageCount");
    if (count.is_null()) {
        return 0;
    }
    if (!count.is_number()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    // Cuts toward zero, so 3.7 gives 3. The sign is not checked.
    return static_cast<qint64>(std::trunc(count.get<double>()));
}

}  // namespace verdane
