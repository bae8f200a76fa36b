/*
 * Supplies a scrolling page whose rows are thrown away and made anew on each change, along with
 * the labels, buttons and dialogs that fill it. A subclass fills the rows in render(); clearRows()
 * notes the scroll offset and the focused control and queues restoreAfterRows(), which runs from
 * the event loop once the new rows are in place. The dialog helpers are coroutines: they build the
 * dialog in a callback, wait for it to close and turn the value it closed with into their result.
 */
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The refresh callbacks must return a task even when the page is already gone; this one is
// finished at once.
QCoro::Task<> practicePageNoRefresh() { co_return; }

}  // namespace

// Does not call render(): it is pure virtual and the subclass isn't constructed yet, so the
// subclass has to fill the rows and set the title itself.
PracticeColumnPage::PracticeColumnPage(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(params_.objectName);
    barHolder_ = new QWidget;
    auto* bar = new QVBoxLayout(barHolder_);
    bar->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    content_ = content;
    content->setObjectName(params_.objectName + QStringLiteral("-column"));
    content->setMaximumWidth(params_.maxWidth);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(params_.padding);
    rows_->setSpacing(8);
    auto* centred = new QWidget;
    auto* centre = new QHBoxLayout(centred);
    centre->setContentsMargins(0, 0, 0, 0);
    // Aligned only to the top, the column takes the full width up to its maximum and is centred
    // beyond that: 900 in a 1200 wide viewport leaves 150 on each side.
    centre->addWidget(content, 1, Qt::AlignTop);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(centred);
    if (params_.refreshable) {
        // The callback holds a guarded pointer, so a pull that arrives after the page is destroyed
        // gets the empty task instead of a dangling page.
        new AppPullToRefresh(scroll_, [guard = QPointer<PracticeColumnPage>(this)] {
            return guard ? guard->refreshPage() : practicePageNoRefresh();
        }, 2.5);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barHolder_);
    layout->addWidget(scroll_, 1);
}

// The count check lets the first call through even for an empty title, which equals the initial
// title_.
void PracticeColumnPage::setTitle(const QString& title) {
    if (title == title_ && barHolder_->layout()->count() > 0) {
        return;  // the bar stays: its refresh button may be spinning
    }
    title_ = title;
    // takeAt() hands over the layout item, which is deleted here, but its widget has to be removed
    // separately. deleteLater() keeps the old bar alive until control is back in the event loop,
    // in case the title changes from within one of its own handlers.
    while (QLayoutItem* item = barHolder_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    AppRefreshAppBar::Params bar;
    bar.title = title;
    if (params_.refreshable) {
        bar.refreshTooltip = appFeatureText(this, QStringLiteral("刷新"));
        bar.refresh = [guard = QPointer<PracticeColumnPage>(this)] {
            return guard ? guard->refreshPage() : practicePageNoRefresh();
        };
    }
    barHolder_->layout()->addWidget(new AppRefreshAppBar(bar));
}

// Finishes at once, so a refreshable page has to override it for a refresh to do anything.
QCoro::Task<> PracticeColumnPage::refreshPage() { co_return; }

void PracticeColumnPage::setContentMaxWidth(int width) { content_->setMaximumWidth(width); }

// Call it before adding the new rows, and add them before control returns to the event loop,
// because the restore queued here runs from there.
void PracticeColumnPage::clearRows() {
    // The rows made anew stand where the old ones stood: the scroll offset and the focused control come back
    // once the new rows are laid out.
    if (!keptOffset_) {
        // Only the first call before a restore stores the offset. A second one may find the scroll
        // bar already moved by the emptied column.
        keptOffset_ = scroll_->verticalScrollBar()->value();
    }
    if (QWidget* focused = QApplication::focusWidget(); focused && content_->isAncestorOf(focused) &&
                                                        !focused->objectName().isEmpty()) {
        // The focused widget is about to be deleted, so its object name is kept and looked up
        // among the new rows. A control without a name loses the focus.
        keptFocus_ = focused->objectName();
    }
    QTimer::singleShot(0, this, [guard = QPointer<PracticeColumnPage>(this)] {
        if (guard) {
            guard->restoreAfterRows();
        }
    });
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // A row's own button may be what triggered the rebuild, so it must survive until its
            // click handler has returned.
            widget->deleteLater();
        }
        delete item;
    }
}

// Queues nothing itself: the row is shown by the restore that clearRows() has queued, so call this
// in the same pass, once the new row exists.
void PracticeColumnPage::bringIntoView(QWidget* row) {
    keptOffset_.reset();
    shownRow_ = row;
}

void PracticeColumnPage::restoreAfterRows() {
    // Lays the new rows out now, so that the scroll range is theirs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A requested row wins over the old offset. shownRow_ is a guarded pointer, so a row deleted
    // in the meantime is skipped.
    if (shownRow_) {
        scroll_->ensureWidgetVisible(shownRow_, 0, 0);
        shownRow_ = nullptr;
    } else if (keptOffset_) {
        // The scroll bar limits the value to its range: an offset of 800 becomes 500 when the new
        // rows only scroll that far.
        scroll_->verticalScrollBar()->setValue(*keptOffset_);
    }
    keptOffset_.reset();
    if (!keptFocus_.isEmpty()) {
        // The new rows may lack that control or have it hidden; then the focus is left where it
        // is.
        if (auto* target = content_->findChild<QWidget*>(keptFocus_); target && target->isVisibleTo(this)) {
            target->setFocus(Qt::OtherFocusReason);
        }
        keptFocus_.clear();
    }
}

bool PracticeColumnPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // rows_ is null until the constructor has built the column, which keeps earlier events from
    // reaching render().
    if (rows_ && (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange)) {
        render();
    }
    return handled;
}

QLabel* practiceLabel(const QString& text, AppTextStyle style, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text stops QLabel from detecting markup, so a text containing tags is shown letter for
    // letter.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    setAppTextStyle(label, style);
    return label;
}

// The colour is written into the label's own sheet and doesn't follow a later theme change; the
// label has to be made anew, as render() does for rows.
QLabel* practiceColouredLabel(const QWidget* look, const QString& text, bool error, const QString& objectName) {
    QLabel* label = practiceLabel(text, AppTextStyle::bodyMedium, objectName);
    const auto theme = AppTheme::of(look);
    const QColor colour = error ? theme->scheme.error : theme->scheme.onSurfaceVariant;
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

// The field needs its object name before this call, because the counter's name is derived from it
// once.
QLabel* practiceLengthCounter(const QWidget* look, QLineEdit* field) {
    auto* counter = practiceColouredLabel(look, QString(), false, field->objectName() + QStringLiteral("-counter"));
    setAppTextStyle(counter, AppTextStyle::bodySmall);
    counter->setAlignment(Qt::AlignRight);
    const auto show = [counter, field] {
        // Both numbers count UTF-16 units, so they agree with the limit the field enforces: three
        // letters in a field limited to 20 show 3/20, and a character outside the basic plane
        // counts as two.
        counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(field->maxLength()));
    };
    show();
    // The counter is the connection's context, so deleting it first ends the updates.
    QObject::connect(field, &QLineEdit::textChanged, counter, show);
    return counter;
}

QLabel* practiceSecondaryLabel(const QString& text, const QString& objectName) {
    QLabel* label = practiceLabel(text, AppTextStyle::bodyMedium, objectName);
    label->setProperty("textRole", QStringLiteral("secondary"));
    return label;
}

QPushButton* practiceTextButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    if (!objectName.isEmpty()) {
        button->setObjectName(objectName);
    }
    return button;
}

QPushButton* practiceActionButton(const QWidget* look, const QString& text, bool filled, std::optional<char32_t> glyph,
                                  const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setProperty("buttonRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    if (!objectName.isEmpty()) {
        button->setObjectName(objectName);
    }
    const auto theme = AppTheme::of(look);
    if (glyph) {
        // The pixmap is drawn in the theme's colour at this moment: onPrimary to stand out on a
        // filled button, primary on an outlined one.
        button->setIcon(QIcon(practiceGlyphPixmap(*glyph, filled ? theme->scheme.onPrimary : theme->scheme.primary, 18)));
    }
    practiceActionButtonStyle(look).applyTo(button);
    return button;
}

QWidget* practiceIconButton(const QWidget* look, char32_t glyph, const QString& tooltip, std::function<void()> onClick,
                            const QString& objectName) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip doubles as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setIcon(QIcon(practiceGlyphPixmap(glyph, AppTheme::of(look)->scheme.onSurfaceVariant, 22)));
    button->setIconSize(QSize(22, 22));
    button->setMinimumSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    if (!objectName.isEmpty()) {
        button->setObjectName(objectName);
    }
    QObject::connect(button, &QToolButton::clicked, button, std::move(onClick));
    return button;
}

// The texts are taken by value because the coroutine is suspended while the dialog is open, and
// references could outlive the caller's strings.
QCoro::Task<bool> practiceConfirm(QWidget* context, QString title, QString message) {
    const QString cancel = appFeatureText(context, QStringLiteral("取消"));
    const QString ok = appFeatureText(context, QStringLiteral("确认"));
    QWidget* look = context;
    auto asking = showAppAnchoredDialog(context, [look, title, message, cancel, ok] {
        auto* body = practiceLabel(message);
        auto* no = practiceTextButton(cancel, QStringLiteral("practice-confirm-cancel"));
        auto* yes = practiceTextButton(ok, QStringLiteral("practice-confirm-ok"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = body, .actions = {no, yes}, .maxWidth = 560}, look);
        dialog->setObjectName(QStringLiteral("practice-confirm-dialog"));
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Closing without an answer leaves the optional empty and counts as a refusal.
    co_return answer && answer->toBool();
}

// Rows with a value become buttons and rows without one become plain text, so an empty string
// can't be chosen. The result is the pressed row's value, or nothing when the dialog closes
// without a choice.
QCoro::Task<std::optional<QString>> practiceChooseAction(QWidget* context, std::vector<PracticeActionRow> rows,
                                                         QString objectName, QString title, bool scrollable) {
    QWidget* look = context;
    auto choosing = showAppAnchoredDialog(context, [look, rows, objectName, title, scrollable] {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(2);
        for (size_t i = 0; i < rows.size(); ++i) {
            const PracticeActionRow& row = rows[i];
            if (row.value.isEmpty()) {
                // The first row names what the dialog is about; later ones explain.
                auto* text = practiceLabel(row.label, i == 0 ? AppTextStyle::titleMedium : AppTextStyle::bodyMedium,
                                           row.objectName);
                // With a subtitle the bottom margin moves below it: the label gets 0 and the
                // subtitle 8, so the two read as one block.
                text->setContentsMargins(16, 8, 16, row.subtitle.isEmpty() ? 8 : 0);
                column->addWidget(text);
                if (!row.subtitle.isEmpty()) {
                    auto* subtitle = practiceColouredLabel(look, row.subtitle, false);
                    subtitle->setContentsMargins(16, 0, 16, 8);
                    column->addWidget(subtitle);
                }
                continue;
            }
            auto* option = practiceTextButton(row.label, row.objectName);
            // The app's button minimum (48) bounds the text inside the padding: the row stays 48 high in all.
            option->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 16px; min-height: 28px;"));
            // The handler runs long after this loop, so it keeps its own copy of the value rather
            // than the reference to the row.
            const QString value = row.value;
            // The dialog is created only after its rows, so the handler passes the button to
            // closeAppDialog() in its place.
            QObject::connect(option, &QPushButton::clicked, option, [option, value] { closeAppDialog(option, value); });
            column->addWidget(option);
            if (!row.subtitle.isEmpty()) {
                // A button's text never wraps: the explanation wraps below it.
                auto* subtitle = practiceColouredLabel(look, row.subtitle, false);
                subtitle->setContentsMargins(16, 0, 16, 8);
                column->addWidget(subtitle);
            }
        }
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = list, .maxWidth = 560, .scrollable = scrollable}, look);
        dialog->setObjectName(objectName);
        return dialog;
    });
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    // Kept apart from a chosen value, so a caller can tell a dismissed dialog from a picked row.
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return chosen->toString();
}

void practiceSnack(QWidget* context, const QString& text) { RefreshSnackBar::show(context, text, std::chrono::seconds(4)); }

}  // namespace verdane
