#pragma once
// The action record the AI draft makes of one sentence. The read is strict: a
// missing or mistyped required field fails it with FormatException.
#include "core/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct ActionDraftResponse {
    QString title;
    std::optional<QString> description;
    // "NEGATIVE" is a negative action; any other value a positive one.
    QString type;
    qint64 actionRank = 0;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    std::optional<QString> seedPartner;
    std::optional<QString> warning;

    static ActionDraftResponse fromJson(const Json& value);
};

}  // namespace verdane
