/*
 * Reads the memory's values out of the stored JSON each time they are asked for, with nothing
 * converted in advance. Missing or oddly typed members give a plain default, whereas a wrong fact
 * list throws. Creation checks just that the value is an object.
 */
#include "features/personal/domain/memory_entities.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api.h"

namespace verdane {
namespace {

// "abc" gives abc without quotes, 7 gives 7, and null or a missing member gives an empty text.
QString memoryValueText(const Json& value) {
    return value.is_string() ? json::toQt(value.get<std::string>()) : value.is_null() ? QString() : json::dump(value);
}

// Only a JSON true counts: a missing member, null, 1 or "true" gives false.
bool memoryTrue(const Json& state, const char* key) { return json::memberOrNull(state, key) == true; }

}  // namespace

MemoryFact MemoryFact::fromJson(const Json& value) { return MemoryFact(objectJson(value)); }
QString MemoryFact::text() const { return memoryValueText(json::memberOrNull(json_, "text")); }
QString MemoryFact::id() const { return memoryValueText(json::memberOrNull(json_, "id")); }

UserMemory UserMemory::fromJson(const Json& value) { return UserMemory(objectJson(value)); }
bool UserMemory::enabled() const { return memoryTrue(json_, "enabled"); }
bool UserMemory::available() const { return memoryTrue(json_, "available"); }
bool UserMemory::updating() const { return memoryTrue(json_, "updating"); }
// A missing member does not make the account ineligible, so this is not the negation of a
// `memoryTrue` check.
bool UserMemory::vipIneligible() const { return json::memberOrNull(json_, "vipEligible") == false; }
QString UserMemory::requiredVipLevel() const { return memoryValueText(json::memberOrNull(json_, "requiredVipLevel")); }
// Any value but null counts, even an empty text or false.
bool UserMemory::hasLastError() const { return !json::memberOrNull(json_, "lastError").is_null(); }
QString UserMemory::instructions() const { return memoryValueText(json::memberOrNull(json_, "instructions")); }
Json UserMemory::version() const { return json::memberOrNull(json_, "version"); }

std::vector<MemoryFact> UserMemory::facts() const {
    const Json& list = json::memberOrNull(json_, "facts");
    // A missing "facts" reads as null and throws as well; an empty array is valid and gives no
    // facts.
    if (!list.is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    std::vector<MemoryFact> facts;
    facts.reserve(list.size());
    for (const Json& fact : list) {
        facts.push_back(MemoryFact::fromJson(fact));
    }
    return facts;
}

}  // namespace verdane
