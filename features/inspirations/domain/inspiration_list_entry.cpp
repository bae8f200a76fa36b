/*
 * Reads a list card's fields from raw JSON that may be a record summary or a local draft. Nothing
 * is checked beforehand, so each getter falls back to empty, zero or false when the value is no
 * object or the field has another type.
 */
#include "features/inspirations/domain/inspiration_list_entry.h"

namespace verdane {

QString InspirationListEntry::text(const char* key) const {
    if (!json_.is_object()) {
        return {};
    }
    const auto found = json_.find(key);
    return found != json_.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

QString InspirationListEntry::recordId() const { return text("inspirationId"); }

QString InspirationListEntry::localId() const { return text("localId"); }

QString InspirationListEntry::title() const { return text("title"); }

QString InspirationListEntry::excerptSource() const {
    // The presence of "preview" decides, not its value: a null preview gives an empty excerpt and
    // does not fall back to "content".
    return json_.is_object() && json_.contains("preview") ? text("preview") : text("content");
}

qint64 InspirationListEntry::recordedAt() const {
    // value() throws on anything but an object, hence the test before it.
    const Json recorded = json_.is_object() ? json_.value("recordedAt", Json(0)) : Json(0);
    return recorded.is_number_integer() ? recorded.get<qint64>() : 0;
}

bool InspirationListEntry::pinned() const { return json_.is_object() && !json_.value("pinnedAt", Json()).is_null(); }

std::vector<InspirationTag> InspirationListEntry::tags() const {
    std::vector<InspirationTag> tags;
    if (!json_.is_object()) {
        return tags;
    }
    const auto found = json_.find("tags");
    if (found == json_.end() || !found->is_array()) {
        return tags;
    }
    for (const Json& tag : *found) {
        // The try sits inside the loop so one bad tag costs only itself and the rest are kept.
        try {
            tags.push_back(InspirationTag::fromJson(tag));
        } catch (...) {
            // A tag the card cannot read is left out; the detail page reports it.
        }
    }
    return tags;
}

QString InspirationListEntry::syncState() const { return text("syncState"); }

// Covers the whole object, so a change in any field alters the stamp, even one the card does not
// show.
QString InspirationListEntry::stamp() const { return json::dump(json_); }

}  // namespace verdane
