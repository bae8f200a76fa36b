/*
 * Makes the page's whole widget tree anew on each build: the app bar, then a scroll area holding
 * the rows that the subclass adds through buildBody. The first build comes from buildNow, later
 * ones from rebuildNow or scheduleRebuild, which the language and scope events also use. A build
 * replaces content_ and scroll_, so pointers into the old column must not be kept across it. The
 * free functions at the end make the pieces that pages put into their columns.
 */
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

SettingsPageFrame::SettingsPageFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Not for this class's own constructor: the build calls title and buildBody, which exist only once
// the subclass is being constructed.
void SettingsPageFrame::buildNow() { rebuildNow(); }

void SettingsPageFrame::scheduleRebuild() {
    // Without a column there is nothing to renew, so an event that comes before buildNow starts no
    // build of a half-constructed page.
    if (rebuildScheduled_ || !content_) {
        return;
    }
    rebuildScheduled_ = true;
    // The page is the timer's context, so the call is dropped if the page is destroyed first. The
    // flag is cleared before the build, so a request made during the build queues another one
    // instead of being lost.
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        rebuildNow();
    });
}

void SettingsPageFrame::rebuildNow() {
    int scrolled = 0;
    QString focused;
    if (content_) {
        scrolled = scroll_->verticalScrollBar()->value();
        // The focused widget goes with the old column, so its object name is kept instead; a
        // control without a name loses the focus.
        if (QWidget* focus = QApplication::focusWidget(); focus && content_->isAncestorOf(focus)) {
            focused = focus->objectName();
        }
        content_->hide();
        // Deleted later, because the rebuild may have been asked for by a handler of a widget in
        // this very column, which must outlive its own signal.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::function<QCoro::Task<>()> refresh = refreshAction();
    column->addWidget(new AppRefreshAppBar(
        {.title = title(), .refresh = refresh, .refreshTooltip = refreshTooltip(), .centreTitle = centresTitle()}));

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("settings-page-body"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(bodyMargins());
    rows->setSpacing(0);
    buildBody(rows);
    // The stretch takes the spare height and keeps the rows at the top; a page that fills the
    // height brings its own stretches.
    if (!fillsHeight()) {
        rows->addStretch(1);
    }
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("settings-page-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body);
    if (refresh) {
        new AppPullToRefresh(scroll_, refresh);
    }
    // QScrollArea::setWidget turns on the background fill of its widget, so both fills are
    // switched off only after it; otherwise they would cover what lies behind the page.
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(new AdaptiveContentFrame(scroll_, 760), 1);
    layout()->addWidget(content_);
    // At once: a page that is shown already would show its new column only later.
    if (isVisible()) {
        content_->show();
    }
    restyleText();
    ++builds_;
    if (scrolled > 0) {
        // The new scroll bar has no range until the layout has run, and a value set now would be
        // clamped to it. The scroll area is the timer's context, so deleting it cancels the call.
        QTimer::singleShot(0, scroll_, [bar = QPointer<QScrollBar>(scroll_->verticalScrollBar()), scrolled] {
            if (bar) {
                bar->setValue(scrolled);
            }
        });
    }
    if (!focused.isEmpty()) {
        // The new column may no longer have a control of this name; then nothing takes the focus.
        if (auto* again = content_->findChild<QWidget*>(focused)) {
            again->setFocus();
        }
    }
}

void SettingsPageFrame::restyleText() {
    // The rows were made before they hung under this page: their text takes the
    // text size of the window now.
    if (content_) {
        // Sent to the column and not to the page, since a scope event that reaches the page itself
        // schedules a rebuild.
        notifyScopeChanged(content_, AppMediaData::scopeKey);
    }
}

bool SettingsPageFrame::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        restyleText();
    }
    // A new language, theme or text size: the column is made again in it.
    if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType()) {
        // Scheduled and not run here, so several such events in one turn of the event loop end in
        // one build.
        scheduleRebuild();
    }
    return QWidget::event(event);
}

// Takes over the rows, which become children of the inner list in the given order. The key becomes
// the panel's object name; an empty key leaves it unset.
QWidget* settingsPanel(const QList<QWidget*>& rows, double radius, const QString& key) {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* row : rows) {
        column->addWidget(row);
    }
    auto* panel = new AppAdaptiveContentPanel(
        list, {.padding = QMargins(0, 4, 0, 4), .radii = AppCornerRadii::all(radius)});
    if (!key.isEmpty()) {
        panel->setObjectName(key);
    }
    return panel;
}

QWidget* settingsHeading(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setAppTextStyle(label, AppTextStyle::titleSmall, {.weight = 600});
    label->setContentsMargins(4, 20, 4, 4);
    return label;
}

QWidget* settingsNote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setAppTextStyle(label, AppTextStyle::bodySmall);
    setAppSecondaryText(label);
    label->setContentsMargins(4, 0, 4, 8);
    return label;
}

// Only shows the message, for four seconds; putting the previous value back is the caller's part.
void showSettingSaveFailed(QWidget* context) {
    RefreshSnackBar::show(context,
                          appInlineText(context, "设置保存失败，已恢复之前的状态", "設定儲存失敗，已恢復之前的狀態",
                                        "Could not save this setting. The previous value was restored."),
                          std::chrono::milliseconds(4000));
}

}  // namespace verdane
