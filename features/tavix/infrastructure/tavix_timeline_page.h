#pragma once
// What the history walk reads of a timeline page: the four keys of each
// record it counts, read by the record reader's rules, and the paging. The
// submission time stays in milliseconds: only a category's first record
// needs it as an instant.
#include "core/json/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace verdane {

struct TavixTimelineEntry {
    QString recordId;
    qint64 checkinId = 0;
    QString checkinName;
    std::optional<qint64> submittedAtMs;

    friend bool operator==(const TavixTimelineEntry&, const TavixTimelineEntry&) = default;
};

struct TavixTimelinePage {
    QList<TavixTimelineEntry> content;
    qint64 totalPages = 0;
    bool last = true;

    friend bool operator==(const TavixTimelinePage&, const TavixTimelinePage&) = default;
};

// The page of a whole decoded answer; ServerException when its envelope refuses.
TavixTimelinePage tavixTimelinePage(const Json& body);

// The page of an answer decoded without a successful envelope's "data"
// (`body`, the answer's top scalars, or the whole answer when the envelope did
// not succeed) and its `text`: the records are read from the text, building no
// tree of the page, and the same page comes out as from the whole document.
TavixTimelinePage tavixTimelinePage(const Json& body, std::string_view text);

}  // namespace verdane
