/*
 * Shows one sign-in form either in a narrow scrolling column or in AuthExpandedLayout, and changes
 * over when a resize alters the answer of isExpandedLandscape(). The constructor, a resize and
 * rebuild() all go through build(), which detaches the form and footer, deletes the old layout and
 * places the same two widgets in the new one, so what was typed survives. Presses that reach the
 * frame and vertical drags in the scroll area take the focus from a field inside it.
 */
#include "features/auth/presentation/auth_page_frame.h"

#include "core/layout/adaptive_layout.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_expanded_layout.h"
#include "features/auth/presentation/auth_language_button.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* heading(const QString& text, int pixelSize, int weight) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

AuthPageFrame::AuthPageFrame(AuthPageFrameParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(params_.key + QStringLiteral("-dismiss-keyboard-area"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build(AppAdaptiveLayout::isExpandedLandscape(this));
}

// Null while the narrow column is shown, since that is a plain QWidget.
AuthExpandedLayout* AuthPageFrame::expandedLayout() const { return qobject_cast<AuthExpandedLayout*>(current_.data()); }

// Makes the same layout again, with the title asked for anew and a new language button, around the
// existing form.
void AuthPageFrame::rebuild() { build(expanded_); }

void AuthPageFrame::build(bool expanded) {
    // Must come before the deletion below: a widget deletes its children, and the form and footer
    // are children of the old layout by then. The form must not be null; the footer may be.
    params_.form->setParent(nullptr);
    if (params_.footer) {
        params_.footer->setParent(nullptr);
    }
    delete current_;
    expanded_ = expanded;
    built_ = true;
    // A new button for each build, because the old one is deleted with the layout that took it in.
    auto* language = new AuthLanguageButton(params_.locale, this);
    const QString scrollKey = params_.key + QStringLiteral("-scroll-view");
    if (expanded) {
        current_ = new AuthExpandedLayout({.scrollKey = scrollKey,
                                           .title = params_.title(this),
                                           .form = params_.form,
                                           .footer = params_.footer,
                                           .languageButton = language},
                                          this);
    } else {
        auto* narrow = new QWidget(this);
        auto* column = new QVBoxLayout(narrow);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(16, 12, 16, 0);
        top->addStretch(1);
        top->addWidget(language);
        column->addLayout(top);

        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(24, 24, 24, 24);
        inner->setSpacing(8);
        inner->addWidget(heading(QStringLiteral("Verdane App"), 32, 800));
        inner->addWidget(heading(params_.title(this), 18, 500));
        inner->addSpacing(16);
        inner->addWidget(params_.form);
        inner->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(scrollKey);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The content is limited to 560 wide, while the scroll area itself spans the frame.
        scroll->setWidget(new AdaptiveContentFrame(content, 560, AdaptiveContentFrame::Height::FollowsContent));
        scroll->viewport()->installEventFilter(this);
        column->addWidget(scroll, 1);
        // In the narrow column the footer stays below the scroll area, so it does not scroll with
        // the form; the expanded layout puts it on the card.
        if (params_.footer) {
            column->addWidget(params_.footer);
        }
        current_ = narrow;
    }
    layout()->addWidget(current_);
    // setParent() hides a widget, so the form and footer have to be shown again after the move.
    params_.form->show();
    if (params_.footer) {
        params_.footer->show();
    }
    // The expanded layout makes its scroll area itself, under the same key, so it is looked up by
    // name to watch its viewport.
    if (auto* scroll = current_->findChild<QScrollArea*>(scrollKey)) {
        scroll->viewport()->installEventFilter(this);
    }
    update();
}

void AuthPageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wanted = AppAdaptiveLayout::isExpandedLandscape(this);
    // Rebuilds only when the kind of layout changes; other resizes are left to the layouts.
    if (wanted != expanded_) {
        build(wanted);
    }
}

void AuthPageFrame::mousePressEvent(QMouseEvent* event) {
    // Only a field inside this frame loses the focus, not one elsewhere in the application.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

bool AuthPageFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - pressAt_;
        // A drag counts as vertical when it has moved further down or up than sideways since the
        // press. From (50, 200) to (53, 190) it is 10 against 3, so the focus is cleared; a
        // sideways drag, as when selecting text, keeps it.
        if (std::abs(moved.y()) > std::abs(moved.x())) {
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
                focused->clearFocus();
            }
        }
    }
    // The event is passed on, so watching the viewport does not stop it from scrolling.
    return QWidget::eventFilter(watched, event);
}

void AuthPageFrame::paintEvent(QPaintEvent*) {
    // The narrow column paints no background of its own here and shows what lies behind the frame.
    if (expanded_) {
        QPainter painter(this);
        painter.fillRect(rect(), authExpandedBackgroundColor(this));
    }
}

}  // namespace verdane
