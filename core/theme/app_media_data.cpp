/*
 * Publishes media values on a root widget and looks them up from below.
 */
#include "core/theme/app_media_data.h"

#include "core/theme/app_scope.h"

#include <QApplication>
#include <QWidget>

namespace verdane {

const char* const AppMediaData::scopeKey = "verdaneMediaData";

std::optional<AppMediaData> AppMediaData::maybeOf(const QWidget* widget) {
    return nearestScopeValue<AppMediaData>(widget, scopeKey);
}

void AppMediaData::publish(QWidget* root, const AppMediaData& data) {
    // Starts from the application font, not the root's, so repeated publishing does not compound:
    // 12 pt at 1.5 stays 18.
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * data.effectiveTextScale());
    font.setBold(data.boldText);
    root->setFont(font);
    setScopeValue(root, scopeKey, data);
}

}  // namespace verdane
