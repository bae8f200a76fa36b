/*
 * Supplies the text lookups, layouts and small widgets that the course-service pages share. Most
 * builders return a widget without a parent, which the caller must add to a layout to give it an
 * owner. The tap area turns mouse and key input into one clicked signal, and the error slot shows
 * or hides a single error.
 */
#include "features/course_services/presentation/widgets/course_service_views.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace verdane {

QString courseServiceTextOf(const QWidget* view, const QString& key) {
    return courseServiceText(AppLocalizations::of(view), key);
}

QString v149TextOf(const QWidget* view, const QString& key, const QStringList& arguments) {
    return v149Text(AppLocalizations::of(view), key, arguments);
}

// Adds the scroll area to the page itself and returns the layout inside it, so callers add their
// content to the result.
QVBoxLayout* courseServiceScrollingColumn(QVBoxLayout* page, int maxWidth) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("course-service-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 36);
    layout->setSpacing(12);
    scroll->setWidget(new AdaptiveContentFrame(column, maxWidth, AdaptiveContentFrame::Height::FollowsContent));
    page->addWidget(scroll, 1);
    return layout;
}

void courseServiceCentredList(QVBoxLayout* page, QWidget* list, int maxWidth) {
    list->setMaximumWidth(maxWidth);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The list takes nearly all the width until its maximum stops it. Leaving spacing aside, 1020
    // pixels with a maximum of 860 leave 80 on each side.
    centred->addWidget(list, 100);
    centred->addStretch(1);
    page->addLayout(centred, 1);
}

QLabel* courseServiceLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QWidget* courseServiceCard(QWidget* child, const QString& name) {
    auto* card = new AppAdaptiveContentPanel(child, {.radii = AppCornerRadii::all(16)});
    if (!name.isEmpty()) {
        card->setObjectName(name);
    }
    return card;
}

QLabel* courseServiceChevron(const QWidget* context) {
    constexpr int size = 20;
    auto* chevron = new QLabel;
    chevron->setObjectName(QStringLiteral("course-service-chevron"));
    chevron->setPixmap(
        verdaneGlyphIcon(chevronRightCodePoint, AppTheme::of(context)->scheme.onSurfaceVariant, size).pixmap(size, size));
    return chevron;
}

CourseServiceTapArea::CourseServiceTapArea(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CourseServiceTapArea::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    // Accepting the press keeps it from the parent and makes the matching release arrive here.
    event->accept();
}

void CourseServiceTapArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    // The exchange comes first so the flag is cleared even when no click follows. A left press
    // that is dragged out and released outside emits nothing and leaves no press behind.
    if (std::exchange(pressed_, false) && event->button() == Qt::LeftButton && inside) {
        Q_EMIT clicked();
    }
    event->accept();
}

void CourseServiceTapArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent to handle.
    QWidget::keyPressEvent(event);
}

CourseServiceErrorSlot::CourseServiceErrorSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("course-service-error"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
}

void CourseServiceErrorSlot::show(std::exception_ptr error) {
    // Exception pointers are equal only if they refer to the same exception object, so repeated
    // calls with one error keep its view, while a new error with the same text rebuilds it.
    if (error == shown_) {
        return;
    }
    shown_ = error;
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (error) {
        layout()->addWidget(new DiagnosticErrorMessage(ErrorObject(error)));
    }
    // Hidden without an error, so the slot takes no room in its layout.
    setVisible(static_cast<bool>(error));
}

}  // namespace verdane
