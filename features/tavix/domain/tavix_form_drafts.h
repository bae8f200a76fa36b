#pragma once
// One user's Tavix form drafts as a feature outside Tavix reaches them: a
// draft's data by its id (TavixDraftIds), and its removal. The draft store
// answers them; the container hands it out under this type.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class TavixFormDrafts {
public:
    virtual ~TavixFormDrafts() = default;

    // The draft's data object, or none.
    virtual QCoro::Task<std::optional<Json>> load(QString draftId) = 0;
    virtual QCoro::Task<> remove(QString draftId) = 0;
};

}  // namespace verdane
