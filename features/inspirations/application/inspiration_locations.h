#pragma once
// The routes of one inspiration and of one of its discussions, ids encoded as path segments.
#include <QString>

namespace verdane {

QString inspirationLocation(const QString& id);
QString inspirationDiscussionLocation(const QString& id, const QString& conversationId);

}  // namespace verdane
