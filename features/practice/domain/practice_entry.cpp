/*
 * Wraps JSON objects from outside in read-only types that keep the whole object and interpret a
 * member when it is asked for. The fromJson functions refuse a non-object, so the accessors can
 * look up members without checking the outer shape again. They go through the small helpers below,
 * which turn an absent or mistyped member into none instead of throwing.
 */
#include "features/practice/domain/practice_entry.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_journal_preview.h"

namespace verdane {

namespace {

Json entryObject(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return value;
}

// The pointer leads into `object` and holds as long as that object lives unchanged. An absent key
// gives nullptr, but a JSON null gives a pointer to the null value, so callers still check the
// type.
const Json* entryMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<qint64> entryInteger(const Json& object, const char* key) {
    const Json* value = entryMember(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    // Integers are read directly because a double can't hold each one above 2^53. A fraction is
    // cut toward zero: 1700.9 gives 1700.
    return value->is_number_integer() ? value->get<qint64>() : qint64(value->get<double>());
}

std::optional<QString> entryText(const Json& object, const char* key) {
    const Json* value = entryMember(object, key);
    return value != nullptr && value->is_string() ? std::optional(json::toQt(value->get<std::string>())) : std::nullopt;
}

std::optional<QString> entryItemText(const Json& entry, const char* key) {
    const Json* item = entryMember(entry, "item");
    return item != nullptr && item->is_object() ? entryText(*item, key) : std::nullopt;
}

}  // namespace

PracticeEntry PracticeEntry::fromJson(const Json& value) { return PracticeEntry(entryObject(value)); }

QString PracticeEntry::id() const { return entryText(*json_, "entryId").value_or(QString()); }

// Unlike id(), this keeps entries with a numeric id apart: for "entryId": 12 it gives "12", where
// id() gives "".
QString PracticeEntry::key() const {
    const Json* id = entryMember(*json_, "entryId");
    if (id == nullptr || id->is_null()) {
        return {};
    }
    return id->is_string() ? json::toQt(id->get<std::string>()) : json::toQt(id->dump());
}

bool PracticeEntry::localPending() const {
    const Json* pending = entryMember(*json_, "localPending");
    // The type test comes before get<bool>(), which throws on another type; the string "true"
    // therefore counts as false.
    return pending != nullptr && pending->is_boolean() && pending->get<bool>();
}

bool PracticeEntry::voided() const {
    const Json* status = entryMember(*json_, "status");
    // No type test is needed: a status that isn't a string simply compares unequal.
    return status != nullptr && *status == "VOID";
}

std::optional<qint64> PracticeEntry::createdAt() const { return entryInteger(*json_, "createdAt"); }

std::optional<qint64> PracticeEntry::seedId() const {
    const std::optional<qint64> planned = entryInteger(*json_, "plannedSeedId");
    // A plannedSeedId that is null or a text counts as none and falls through to seedId, while a
    // planned 0 is a value and stays.
    return planned ? planned : entryInteger(*json_, "seedId");
}

std::optional<QString> PracticeEntry::itemName() const { return entryItemText(*json_, "name"); }
std::optional<QString> PracticeEntry::itemVersionId() const { return entryItemText(*json_, "itemVersionId"); }
std::optional<QString> PracticeEntry::preview() const { return practiceJournalPreview(*json_); }

std::optional<QString> PracticeEntry::text(const char* key) const { return entryText(*json_, key); }
std::optional<qint64> PracticeEntry::roundNo() const { return entryInteger(*json_, "roundNo"); }

std::vector<PracticeEntryRecord> PracticeEntry::records(const char* listKey) const {
    std::vector<PracticeEntryRecord> records;
    const Json* list = entryMember(*json_, listKey);
    if (list == nullptr || !list->is_array()) {
        return records;
    }
    for (const Json& record : *list) {
        // Skips stray values so that one of them doesn't make fromJson throw and lose the whole
        // list.
        if (record.is_object()) {
            records.push_back(PracticeEntryRecord::fromJson(record));
        }
    }
    return records;
}

// Stricter than records(): a single element that isn't an object throws, and no entries are
// returned.
std::vector<PracticeEntry> practiceEntries(const std::vector<Json>& objects) {
    std::vector<PracticeEntry> entries;
    entries.reserve(objects.size());
    for (const Json& object : objects) {
        entries.push_back(PracticeEntry::fromJson(object));
    }
    return entries;
}

PracticeMissedPage PracticeMissedPage::fromJson(const Json& value) { return PracticeMissedPage(entryObject(value)); }

bool PracticeMissedPage::last() const {
    const Json* last = entryMember(json_, "last");
    // An absent or mistyped "last" counts as true, so a loop that reads pages until the last one
    // ends on a malformed page.
    return !(last != nullptr && last->is_boolean() && !last->get<bool>());
}

PracticeEntryRecord PracticeEntryRecord::fromJson(const Json& value) { return PracticeEntryRecord(entryObject(value)); }

QString PracticeEntryRecord::id(const char* key) const { return entryText(json_, key).value_or(QString()); }
std::optional<QString> PracticeEntryRecord::text(const char* key) const { return entryText(json_, key); }

}  // namespace verdane
