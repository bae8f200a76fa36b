/*
 * Turns the JSON of an action draft into a typed record, field by field, and throws on the first
 * field that does not fit. The error names the offending key. Optional texts and the two text
 * lists may be absent or null, whereas title, type, rank and seed ids may not.
 */
#include "features/agent_plugins/domain/action_draft_response.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text.h"

#include <cmath>

namespace verdane {
namespace {

[[noreturn]] void badDraft(const char* key) {
    throw FormatException(QStringLiteral("Invalid action draft: ") + QString::fromLatin1(key));
}

QString draftText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        badDraft(key);
    }
    return QString::fromStdString(it->get<std::string>());
}

// Absent and null both read as no value, but a value of another type, such as a number, is still
// an error.
std::optional<QString> draftOptionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        badDraft(key);
    }
    return QString::fromStdString(it->get<std::string>());
}

// Absent or null gives an empty list. Elements need not be strings: each is taken in its text
// form.
QStringList draftTextList(const Json& object, const char* key) {
    QStringList texts;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return texts;
    }
    if (!it->is_array()) {
        badDraft(key);
    }
    for (const Json& element : *it) {
        texts.append(json::textForm(element));
    }
    return texts;
}

}  // namespace

ActionDraftResponse ActionDraftResponse::fromJson(const Json& value) {
    if (!value.is_object()) {
        badDraft("data");
    }
    ActionDraftResponse draft;
    draft.title = draftText(value, "title");
    draft.description = draftOptionalText(value, "description");
    draft.type = draftText(value, "type");
    const auto rank = value.find("actionRank");
    // Only a JSON integer passes: 3 is accepted, while 3.0 and "3" are refused.
    if (rank == value.end() || !rank->is_number_integer()) {
        badDraft("actionRank");
    }
    draft.actionRank = rank->get<qint64>();
    const auto seeds = value.find("seedIds");
    if (seeds == value.end() || !seeds->is_array()) {
        badDraft("seedIds");
    }
    for (const Json& seed : *seeds) {
        if (!seed.is_number() || !std::isfinite(seed.get<double>())) {
            badDraft("seedIds");
        }
        // Integers are taken directly, since a detour through double would lose digits above 2^53.
        // Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3.
        draft.seedIds.append(seed.is_number_integer() ? seed.get<qint64>() : qint64(std::trunc(seed.get<double>())));
    }
    draft.customSeedIds = draftTextList(value, "customSeedIds");
    draft.goalIds = draftTextList(value, "goalIds");
    draft.seedPartner = draftOptionalText(value, "seedPartner");
    draft.warning = draftOptionalText(value, "warning");
    return draft;
}

}  // namespace verdane
