/*
 * Wraps a view in a page widget: a section page holds it directly, while a secondary page lays it
 * on a box painted in the theme's surface colour. On Tavix pages the box also has an object name
 * that follows the theme family.
 */
#include "app/route_pages.h"

#include "core/layout/adaptive_layout.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Fills itself with the theme's surface colour.
class SurfaceBox : public QWidget {
public:
    explicit SurfaceBox(QWidget* view) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::of(this)->scheme.surface); }
};

// Adding the view to the layout makes it a child of the page, so it is deleted along with the
// page.
void fill(QWidget* page, QWidget* view) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

}  // namespace

SectionPage::SectionPage(QWidget* view, QWidget* parent) : QWidget(parent) { fill(this, view); }

SecondaryPage::SecondaryPage(QWidget* view, Surface surface, QWidget* parent)
    : QWidget(parent), surface_(new SurfaceBox(view)), kind_(surface) {
    fill(this, surface_);
    syncSurfaceKey();
}

// Worked out on each call and not stored, so the answer may change during the page's life.
bool SecondaryPage::animatesTransition() const { return !AppAdaptiveLayout::isExpandedLandscape(this); }

bool SecondaryPage::event(QEvent* event) {
    // The factories below create the page without a parent, so the name set in the constructor may
    // not fit the theme of the window it joins later. These events set it again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
        event->type() == AppScopeChangedEvent::eventType()) {
        syncSurfaceKey();
    }
    return QWidget::event(event);
}

void SecondaryPage::syncSurfaceKey() {
    if (kind_ == Surface::tavix) {
        const bool liquid = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
        surface_->setObjectName(liquid ? QStringLiteral("tavix-route-page-surface")
                                       : QStringLiteral("tavix-route-background"));
    }
}

QWidget* sectionPage(QWidget* view) { return new SectionPage(view); }

QWidget* secondaryPage(const RouteState&, QWidget* view) {
    return new SecondaryPage(view, SecondaryPage::Surface::plain);
}

QWidget* buildTavixSecondaryPage(const RouteState&, QWidget* view) {
    return new SecondaryPage(view, SecondaryPage::Surface::tavix);
}

}  // namespace verdane
