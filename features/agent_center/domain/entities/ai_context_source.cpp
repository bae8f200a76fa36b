/*
 * Wraps one context record's JSON object and reads id, title and preview from it on demand, so the
 * stored object stays exactly as received.
 */
#include "features/agent_center/domain/entities/ai_context_source.h"

#include "core/json/json_text.h"
#include "core/network/api/user_api.h"

namespace verdane {
namespace {

QString sourceText(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
        return {};
    }
    // Texts bypass dump, which would add quotes and escapes.
    return found->is_string() ? QString::fromStdString(found->get<std::string>()) : json::dump(*found);
}

}  // namespace

AiContextSource AiContextSource::fromJson(const Json& value) { return AiContextSource(objectJson(value)); }

// The reference may point into this record, so it must not outlive it.
const Json& AiContextSource::idValue() const { return json::memberOrNull(json_, "id"); }

QString AiContextSource::id() const { return json::textForm(idValue()); }
QString AiContextSource::title() const { return sourceText(json_, "title"); }
QString AiContextSource::preview() const { return sourceText(json_, "preview"); }

}  // namespace verdane
