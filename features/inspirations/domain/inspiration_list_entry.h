#pragma once
// A record of the service or a local draft (with its "syncState") as a list
// card shows it. It keeps the map it was made from, so two entries are the
// same exactly when their maps are, and reads each field leniently: the card
// shows what it can of a map it cannot fully read.
#include "core/json/json.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QString>

#include <vector>

namespace verdane {

class InspirationListEntry {
public:
    InspirationListEntry() = default;
    explicit InspirationListEntry(Json value) : json_(std::move(value)) {}

    const Json& json() const { return json_; }
    // A record's "inspirationId" and a draft's "localId"; "" where missing.
    QString recordId() const;
    QString localId() const;
    QString title() const;
    // The markdown the excerpt is made from: the record's "preview" when it has one, else its text.
    QString excerptSource() const;
    // Epoch milliseconds; 0 where missing.
    qint64 recordedAt() const;
    // A pin time present and not null.
    bool pinned() const;
    // The tags that read as tags; one the card cannot read is left out.
    std::vector<InspirationTag> tags() const;
    QString syncState() const;
    // Everything the entry was made from, as text.
    QString stamp() const;

    bool operator==(const InspirationListEntry& other) const { return json_ == other.json_; }

private:
    QString text(const char* key) const;

    Json json_;
};

}  // namespace verdane
