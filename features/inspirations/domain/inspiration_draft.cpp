/*
 * Turns a stored draft's JSON into the form's fields without ever rejecting it for a missing or
 * mistyped key: such text becomes empty, and such a tag id is dropped.
 */
#include "features/inspirations/domain/inspiration_draft.h"

namespace verdane {
namespace {

QString textOf(const Json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

InspirationDraft InspirationDraft::fromJson(const Json& value) {
    InspirationDraft draft;
    draft.localId = textOf(value, "localId");
    // An empty id is left as none, so the draft counts as a new idea rather than an edit of a
    // record without an id.
    if (const QString serverId = textOf(value, "serverId"); !serverId.isEmpty()) {
        draft.serverId = serverId;
    }
    draft.title = textOf(value, "title");
    draft.content = textOf(value, "content");
    if (const auto tags = value.find("tagIds"); tags != value.end() && tags->is_array()) {
        for (const Json& id : *tags) {
            if (id.is_string()) {
                draft.tagIds << json::toQt(id.get<std::string>());
            }
        }
    }
    const QString state = textOf(value, "syncState");
    // Anything but the two exact words, case included, lands on the editable state.
    draft.syncState = state == u"queued"   ? SyncState::queued
                      : state == u"review" ? SyncState::review
                                           : SyncState::draft;
    return draft;
}

}  // namespace verdane
