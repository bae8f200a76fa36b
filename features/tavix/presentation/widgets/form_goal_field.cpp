/*
 * Shows one goal as a form answer and lets the user pick another or clear it. The field keeps the
 * answer in value_ and redraws from it through sync(); a tap on the tile starts choose(), which
 * opens the picker in an anchored dialog, waits for its result and turns the returned map into the
 * new value. The picker fetches goals page by page through the loader it was given and closes its
 * dialog with the tapped row's id and title. Both widgets run their coroutines through tasks_ and
 * check after waiting that they still exist before touching a member.
 */
#include "features/tavix/presentation/widgets/form_goal_field.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/tavix/application/form_goal_pages.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

constexpr char32_t kFlagCodePoint = 0xF0C6;

// The widget only supplies the language. The picker passes its context widget here instead of
// itself.
QString formGoalText(const QWidget* widget, const char* key) {
    return courseServiceText(AppLocalizations::of(widget), QString::fromLatin1(key));
}

}  // namespace

// Builds the child widgets first and calls setErrorText() and sync() last, because those two use
// the labels, the tile and the clear button without testing them for null.
FormGoalField::FormGoalField(std::optional<TavixGoalAnswer> value, bool enabled, OnChanged onChanged,
                             std::optional<QString> errorText, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), enabled_(enabled), onChanged_(std::move(onChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* inside = new QWidget;
    auto* row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    flag_ = new QLabel(inside);
    flag_->setObjectName(QStringLiteral("form-goal-flag"));
    flag_->setFixedSize(36, 36);
    flag_->setAlignment(Qt::AlignCenter);
    row->addWidget(flag_, 0, Qt::AlignVCenter);
    title_ = new QLabel(inside);
    title_->setObjectName(QStringLiteral("form-goal-title"));
    title_->setWordWrap(true);
    setAppTextStyle(title_, AppTextStyle::bodyLarge);
    row->addWidget(title_, 1);
    expand_ = new QLabel(inside);
    row->addWidget(expand_, 0, Qt::AlignVCenter);
    AppAdaptiveSelectorTile::Params tile;
    // A disabled field gives its tile no tap handler at all; choose() tests enabled_ again for
    // callers that start it directly.
    if (enabled_) {
        tile.onTap = [this] { tasks_.start(choose()); };
    }
    tile_ = new AppAdaptiveSelectorTile(inside, tile, this);
    tile_->setObjectName(QStringLiteral("form-goal-selector"));
    layout->addWidget(tile_);
    auto* note = new QLabel(formGoalText(this, "goalSnapshotNote"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    clear_ = new QPushButton(formGoalText(this, "clearGoal"), this);
    clear_->setObjectName(QStringLiteral("form-goal-clear"));
    clear_->setFlat(true);
    // The value is dropped and the field redrawn before the owner hears of it, so a callback that
    // looks at the field already finds it cleared.
    connect(clear_, &QPushButton::clicked, this, [this] {
        value_.reset();
        sync();
        if (onChanged_) {
            onChanged_(std::nullopt);
        }
    });
    layout->addWidget(clear_, 0, Qt::AlignRight);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("form-goal-error"));
    error_->setWordWrap(true);
    layout->addWidget(error_);
    setErrorText(errorText);
    sync();
}

// Whether there is an error depends on the optional, not on its text: an empty string still marks
// the tile and shows the label, while nullopt hides the label and unmarks the tile.
void FormGoalField::setErrorText(const std::optional<QString>& errorText) {
    error_->setVisible(errorText.has_value());
    error_->setText(errorText.value_or(QString()));
    tavixSetColourRole(error_, "error");
    tavixApplyThemeColours(error_);
    tile_->setError(errorText.has_value());
    sync();
}

// The constructor cut the title before the layout had given the label its width, so the drawing is
// repeated once the field is shown.
void FormGoalField::showEvent(QShowEvent* event) {
    sync();
    tavixApplyThemeColours(this);
    QWidget::showEvent(event);
}

// Gives the text on show, which for a long title is the shortened one ending in an ellipsis, not
// the goal's full title.
QString FormGoalField::tileText() const { return title_->text(); }

void FormGoalField::sync() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    // A value may lack a title; the tile then shows the same prompt as an empty field, but the
    // clear button stays, since that depends on value_ alone.
    const std::optional<QString> title = value_ ? value_->title() : std::nullopt;
    const QString shown = title ? *title : formGoalText(this, "chooseGoal");
    // Two lines at most: the text is cut to what two lines of the label's width hold.
    const int lineWidth = std::max(title_->width(), 240);
    // The width has a floor of 240 for a label not laid out yet: a width of 100 gives 2 * 240 - 24
    // = 456 pixels of text, a width of 300 gives 576. The 24 leaves room for what word wrapping
    // loses at the end of the first line.
    title_->setText(title_->fontMetrics().elidedText(shown, Qt::ElideRight, 2 * lineWidth - 24));
    // Caps the height at two lines as well, in case wrapping still needs a third: with a line
    // spacing of 20 the label gets at most 42 pixels.
    title_->setMaximumHeight(2 * title_->fontMetrics().lineSpacing() + 2);
    const double opacity = enabled_ ? 1.0 : 0.38;
    setAppLabelColor(title_, withAlpha(scheme.onSurface, opacity));
    flag_->setPixmap(verdaneGlyphIcon(kFlagCodePoint, withAlpha(scheme.primary, opacity), 20).pixmap(20, 20));
    flag_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                             .arg(withAlpha(scheme.primary, enabled_ ? 0.12 : 0.05).name(QColor::HexArgb)));
    expand_->setPixmap(
        verdaneGlyphIcon(expandMoreCodePoint, withAlpha(scheme.onSurfaceVariant, opacity), 20).pixmap(20, 20));
    clear_->setVisible(value_.has_value());
    clear_->setEnabled(enabled_);
}

// Runs from the tap to the new answer. The field changes only after three checks: it still exists,
// the dialog returned a choice, and the user id is the same as when the picker opened.
QCoro::Task<> FormGoalField::choose() {
    ProviderContainer* container = appProviderContainerOf(this);
    if (!enabled_ || !container) {
        co_return;
    }
    const std::shared_ptr<const UserApi> api = container->read(formGoalsApiProvider);
    // Read before the dialog opens, to be compared with the id found after it closes.
    const QString userId = formGoalsUserId(api);
    const std::optional<QString> current = value_ ? value_->goalId() : std::nullopt;
    const auto self = guardOf(this);
    // The builder holds its own copy of the API handle and a QPointer to the field, so the
    // picker's page loads do not depend on the field staying alive.
    auto showing = showAppAnchoredDialog(
        this,
        [api, current, context = QPointer<QWidget>(this)] {
            return FormGoalPicker::dialog([api](int page) { return loadFormGoalPage(api, page); }, current, context);
        },
        {.anchor = tile_});
    // An empty answer means the dialog closed without a choice, and the value stays as it was.
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!self || !answer) {
        co_return;
    }
    // The account may have changed while the picker was open: a choice for the old one is dropped.
    ProviderContainer* now = appProviderContainerOf(self.get());
    if (!now || formGoalsUserId(now->read(formGoalsApiProvider)) != userId) {
        co_return;
    }
    // The two keys must match those the picker puts into its result when a row is clicked.
    const QVariantMap chosen = answer->toMap();
    self->value_ = TavixGoalAnswer::chosen(chosen.value(QStringLiteral("goalId")).toString(),
                                           chosen.value(QStringLiteral("title")).toString());
    self->sync();
    // The callback comes last, after the value and the drawing are up to date, and nothing here
    // touches the field after it.
    if (self->onChanged_) {
        self->onChanged_(self->value_);
    }
}

namespace {

// Asks for the whole 640 by 600 panel and its inset: the window's size bounds it.
class FormGoalPickerDialog : public AppAdaptiveAlertDialog {
public:
    using AppAdaptiveAlertDialog::AppAdaptiveAlertDialog;
    // With the insets of 16 that FormGoalPicker::dialog() sets, this asks for 672 by 632.
    QSize sizeHint() const override {
        const QMargins inset = params().insetPadding;
        return {640 + inset.left() + inset.right(), 600 + inset.top() + inset.bottom()};
    }
};

}  // namespace

// Puts a new picker into the dialog's parameters. The padding of 16 on both sides and the picker's
// own width of 608 add up to the maximum of 640.
QWidget* FormGoalPicker::dialog(Loader loader, std::optional<QString> currentGoalId, QWidget* context) {
    AppAdaptiveAlertDialogParams params;
    params.content = new FormGoalPicker(std::move(loader), std::move(currentGoalId), context);
    params.contentPadding = QMargins(16, 16, 16, 16);
    params.insetPadding = QMargins(16, 16, 16, 16);
    params.maxWidth = 640;
    params.constraints = AppBoxConstraints{.minWidth = 280, .maxWidth = 640, .maxHeight = 600};
    return new FormGoalPickerDialog(params, context);
}

// Takes its texts and theme from `context` and finishes by starting the first page load, so the
// list, the state label and the retry button have to exist by then.
FormGoalPicker::FormGoalPicker(Loader loader, std::optional<QString> currentGoalId, const QWidget* context)
    : loader_(std::move(loader)), currentGoalId_(std::move(currentGoalId)) {
    setObjectName(QStringLiteral("form-goal-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    // Kept as a string because loadNext() may need it much later and the picker does not store
    // `context`.
    noGoalsText_ = formGoalText(context, "noSyncedGoals");
    auto* title = new QLabel(formGoalText(context, "chooseGoal"), this);
    setAppTextStyle(title, AppTextStyle::titleLarge);
    header->addWidget(title, 1);
    auto* close = new QPushButton(this);
    setThemedGlyphIcon(close, closeCodePoint);
    close->setObjectName(QStringLiteral("form-goal-picker-close"));
    close->setToolTip(appDismissLabel(context));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &FormGoalPicker::reject);
    header->addWidget(close);
    layout->addLayout(header);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("form-goal-picker-list"));
    list_->setWordWrap(true);
    list_->setSpacing(4);
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    // The four colours are filled in by one arg() call: %1 the border, %2 the selected background,
    // %3 the text and %4 the selected border. HexArgb keeps the alpha of the translucent
    // background.
    list_->setStyleSheet(
        QStringLiteral("QListWidget { border: none; background: transparent; }"
                       " QListWidget::item { padding: 12px; border-radius: 12px; border: 1px solid %1; color: %3; }"
                       " QListWidget::item:selected { background: %2; border-color: %4; color: %3; }")
            .arg(scheme.outlineVariant.name(QColor::HexArgb), withAlpha(scheme.primary, 0.12).name(QColor::HexArgb),
                 scheme.onSurface.name(QColor::HexArgb), scheme.primary.name(QColor::HexArgb)));
    layout->addWidget(list_, 1);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("form-goal-picker-state"));
    state_->setWordWrap(true);
    state_->setAlignment(Qt::AlignCenter);
    layout->addWidget(state_, 1);
    retry_ = new QPushButton(AppLocalizations::of(context).pick(QStringLiteral("重试"), QStringLiteral("重試"), QStringLiteral("Retry")), this);
    retry_->setObjectName(QStringLiteral("form-goal-picker-retry"));
    retry_->hide();
    // A failed load leaves nextPage_ as it was, so this asks for the same page again.
    connect(retry_, &QPushButton::clicked, this, [this] { tasks_.start(loadNext()); });
    layout->addWidget(retry_, 0, Qt::AlignHCenter);
    // The id and the title come from the item's data roles set in loadNext(), not from its visible
    // text, which also carries a mark and perhaps a description.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        closeAppDialog(this, QVariantMap{{QStringLiteral("goalId"), item->data(Qt::UserRole)},
                                         {QStringLiteral("title"), item->data(Qt::UserRole + 1)}});
    });
    // Loads ahead from 4 units before the end: with a maximum of 500, from 496 on. Scrolling fires
    // this many times, and loadNext() ignores the calls that come while a page is on its way.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= list_->verticalScrollBar()->maximum() - 4) {
            tasks_.start(loadNext());
        }
    });
    tasks_.start(loadNext());
}

void FormGoalPicker::reject() { dismissAppDialog(this); }

// The dialog's full 640 by 600 less its 16 of padding on every side.
QSize FormGoalPicker::sizeHint() const { return {608, 568}; }

// Fetches one page and appends its goals. It does nothing while another load runs or once the last
// page has arrived, so it can be started freely from scrolling, the retry button and itself.
QCoro::Task<> FormGoalPicker::loadNext() {
    if (loading_ || last_) {
        co_return;
    }
    // Set before the first suspension, so that a second call made meanwhile returns at once.
    loading_ = true;
    retry_->hide();
    // A successful page hides this label, so the mark is seen on the first load and on a retry,
    // not while further pages load.
    state_->setText(QStringLiteral("…"));
    const auto self = guardOf(this);
    // The copy lives in the coroutine's frame, so the callable and what it captured last until its
    // task ends, even if the picker is gone.
    const Loader loader = loader_;
    const int page = nextPage_;
    try {
        auto loading = loader(page);
        const FormGoalPage loaded = co_await std::move(loading);
        if (!self) {
            co_return;
        }
        for (const FormGoalOption& goal : loaded.goals) {
            // Without a current goal the optional is empty and equals no id, so no row is marked.
            const bool selected = self->currentGoalId_ == goal.goalId;
            auto* item = new QListWidgetItem((selected ? QStringLiteral("✓ ") : QStringLiteral("⚑ ")) + goal.title +
                                             (goal.description ? QStringLiteral("\n") + *goal.description : QString()));
            item->setData(Qt::UserRole, goal.goalId);
            item->setData(Qt::UserRole + 1, goal.title);
            self->list_->addItem(item);
            // Comes after addItem() because an item outside a list has no selection to change.
            item->setSelected(selected);
        }
        // The paging state moves on only after the whole page is in the list, and loading_ has to
        // be false before the follow-up load below, which would otherwise return at once.
        self->last_ = loaded.last;
        self->nextPage_ = page + 1;
        self->loading_ = false;
        // No goals at all: the notice takes the list's place, in the middle of the dialog.
        const bool none = self->list_->count() == 0 && self->last_;
        // An empty page that is not the last one does not count as no goals; the list stays and
        // the next page is tried.
        self->list_->setVisible(!none);
        self->state_->setText(none ? self->noGoalsText_ : QString());
        self->state_->setVisible(none);
        // If all rows fit, the scroll bar cannot move and would never ask for more, so the next
        // page is fetched here until the list scrolls or the pages end.
        if (!self->last_ && self->list_->verticalScrollBar()->maximum() == 0) {
            self->tasks_.start(self->loadNext());
        }
    } catch (...) {
        // Rows already loaded stay in the list; the message and the retry button join them, and
        // clearing loading_ is what lets the retry run.
        if (self) {
            self->loading_ = false;
            self->state_->setText(errorText(std::current_exception()));
            self->state_->show();
            self->retry_->show();
        }
    }
}

}  // namespace verdane
