/*
 * Places a child in a layout without margins and keeps the requested bar brightness and colour for
 * callers to read.
 */
#include "core/theme/app_system_ui.h"

#include <QVBoxLayout>

namespace verdane {

AppSystemUiRegion::AppSystemUiRegion(std::optional<AppBrightness> brightness, std::optional<QColor> color,
                                     QWidget* child, QWidget* parent)
    : QWidget(parent), brightness_(brightness), color_(color) {
    setObjectName(QStringLiteral("app-system-ui-region"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // Adding the child to the layout makes this region its parent and owner.
        layout->addWidget(child);
    }
}

QCoro::Task<> AppSystemUi::initializeAndroid(QColor, AppBrightness) { co_return; }

}  // namespace verdane
