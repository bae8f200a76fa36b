/*
 * Shows the editor, the filters and the tag manager as dialogs that a coroutine awaits, and can
 * place such a widget on a route page instead. Each show function gives showAppAnchoredDialog a
 * builder that creates the widget, ties its closing signal to the dialog and puts it on a common
 * panel. The filter form works on its own copy of the filters, so the caller's list is untouched
 * until the form is applied and the awaited result arrives. The provider container is passed on by
 * pointer or reference throughout and has to outlive the dialogs.
 */
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "features/inspirations/application/inspiration_page_actions.h"
#include "features/inspirations/presentation/pages/inspiration_editor.h"
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {

namespace {

// The panel is as wide as its content prefers and, in a narrower window,
// shrinks with it down to the dialog's least width of 280, so that the
// buttons at its end stay inside the window.
class InspirationDialogPanel : public AppAdaptiveAlertDialog {
public:
    // The upper limit is at least 560 and grows with a wider preference: 480 gives 560, 700 gives
    // 700. The padding is emptied because the editor and the filter form bring margins of 24
    // themselves.
    InspirationDialogPanel(QWidget* child, int preferredWidth)
        : AppAdaptiveAlertDialog({.content = child,
                                  .constraints = AppBoxConstraints{.minWidth = 280,
                                                                   .maxWidth = double(std::max(560, preferredWidth))},
                                  .contentPadding = QMargins()}),
          preferredWidth_(preferredWidth) {}
    // The preferred width is that of the panel itself, so the insets around it are added on top.
    // With insets of 40 on both sides, a preference of 560 asks for 640, and a window 500 wide
    // cuts that back to 500. A preference of 0 keeps the width the base class works out.
    QSize sizeHint() const override {
        QSize hint = AppAdaptiveAlertDialog::sizeHint();
        if (preferredWidth_ > 0) {
            const QMargins inset = params().insetPadding;
            hint.setWidth(preferredWidth_ + inset.left() + inset.right());
        }
        // Until the panel is placed in a window, window() returns the panel itself. Bounding the
        // hint by its own current size would then tie the hint to whatever size it happens to
        // have, so the hint is left as it is.
        const QWidget* shownIn = window();
        return shownIn != this ? hint.boundedTo(shownIn->size()) : hint;
    }

private:
    // Width in pixels without the insets; 0 means no preference.
    int preferredWidth_;
};

}  // namespace

// The panel is created without a parent, so the caller has to place it, as the dialog builders
// here and the layout of InspirationDialogPage do.
QWidget* inspirationDialogPanel(QWidget* child, int preferredWidth) {
    return new InspirationDialogPanel(child, preferredWidth);
}

// Completes when the editor's dialog has closed. The editor emits finished after a save or after
// its close button has let the controller leave the draft, and that signal dismisses the dialog. A
// click on the barrier is switched off because it would close the dialog without that leave step.
QCoro::Task<> showInspirationEditor(QWidget* context, ProviderContainer& container, std::optional<QString> localId,
                                    std::optional<QString> serverId) {
    // The builder captures by value, so it takes a pointer; the editor goes on using the container
    // for as long as it is open.
    ProviderContainer* shown = &container;
    auto showing = showAppAnchoredDialog(context,
                                         [shown, localId, serverId] {
                                             auto* editor = new InspirationEditor(*shown, localId, serverId);
                                             QObject::connect(editor, &InspirationEditor::finished, editor,
                                                              [editor] { dismissAppDialog(editor); });
                                             return inspirationDialogPanel(editor, 560);
                                         },
                                         {.barrierDismissible = false});
    co_await std::move(showing);
}

// Gives the new filters, or nullopt when the dialog was closed in another way than by applying, so
// the caller can tell "no change" from "all filters cleared".
QCoro::Task<std::optional<InspirationFilters>> showInspirationFilterDialog(QWidget* context,
                                                                           ProviderContainer& container,
                                                                           InspirationFilters current,
                                                                           std::vector<InspirationTag> tags) {
    ProviderContainer* shown = &container;
    // The tag manager opens from the widget that opened the filters. That widget may be gone by
    // the time the button is pressed, hence the guarded pointer.
    QPointer<QWidget> anchor(context);
    // Both locals are written through references from the dialog's signal handler. They live in
    // this coroutine's frame, which stays in place while it waits for the dialog.
    InspirationFilters chosen = current;
    bool applied = false;
    auto showing = showAppAnchoredDialog(context, [&chosen, &applied, current, tags, shown, anchor] {
        auto manage = [shown, anchor]() -> QCoro::Task<std::vector<InspirationTag>> {
            // The inner lambda is a coroutine and takes its values as parameters, which are copied
            // into its frame. Captures would stay in the temporary lambda object and be gone after
            // the first suspension.
            return
                [](ProviderContainer* container, QPointer<QWidget> where) -> QCoro::Task<std::vector<InspirationTag>> {
                    // If the opener is gone the manager is skipped, and the tags are still read
                    // and returned.
                    if (where) {
                        auto managing = showInspirationTags(where, *container);
                        co_await std::move(managing);
                    }
                    // The actions are looked up after the wait, not before it; without them the
                    // result is an empty list.
                    const std::shared_ptr<InspirationPageActions> actions = InspirationPageActions::of(*container);
                    if (!actions) {
                        co_return std::vector<InspirationTag>{};
                    }
                    auto reading = actions->tags(true);
                    co_return co_await std::move(reading);
                }(shown, anchor);
        };
        auto* dialog = new InspirationFilterDialog(current, tags, manage);
        // The choice is copied before the dialog closes, while the form's fields can still be
        // read. The flag marks this path for the check after the wait.
        QObject::connect(dialog, &InspirationFilterDialog::applied, dialog, [dialog, &chosen, &applied] {
            chosen = dialog->chosen();
            applied = true;
            closeAppDialog(dialog, true);
        });
        return inspirationDialogPanel(dialog, 520);
    });
    const std::optional<QVariant> closed = co_await std::move(showing);
    // Both conditions count: the dialog must have closed with a value and applied() must have run.
    // Cancel leaves the flag false, so the caller gets nullopt.
    co_return closed&& applied ? std::optional(chosen) : std::nullopt;
}

// Returns nothing about what was changed, so callers read the tags again afterwards, as the filter
// dialog and the editor do.
QCoro::Task<> showInspirationTags(QWidget* context, ProviderContainer& container) {
    ProviderContainer* shown = &container;
    auto showing = showAppAnchoredDialog(context, [shown] {
        auto* view = new InspirationTagsView(*shown);
        QObject::connect(view, &InspirationTagsView::finished, view, [view] { dismissAppDialog(view); });
        return inspirationDialogPanel(view, 480);
    });
    co_await std::move(showing);
}

// Builds the form from a copy of the current filters. The tag ids are turned into a list for the
// picker, and chosen() turns them back into a set.
InspirationFilterDialog::InspirationFilterDialog(InspirationFilters current, std::vector<InspirationTag> tags,
                                                 std::function<QCoro::Task<std::vector<InspirationTag>>()> manageTags,
                                                 QWidget* parent)
    : QWidget(parent),
      tags_(QStringList(current.tagIds.begin(), current.tagIds.end())),
      available_(std::move(tags)),
      start_(current.start),
      end_(current.end),
      manageTags_(std::move(manageTags)) {
    setObjectName(QStringLiteral("inspiration-filter-dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(inspirationText(this, QStringLiteral("searchFilters")));
    setAppTextStyle(title, AppTextStyle::headlineSmall);
    column->addWidget(title);
    query_ = new QLineEdit(current.keyword);
    query_->setObjectName(QStringLiteral("inspiration-filter-query"));
    query_->setPlaceholderText(appInlineText(this, "关键词", "關鍵詞", "Keyword"));
    connect(query_, &QLineEdit::returnPressed, this, &InspirationFilterDialog::applied);
    column->addWidget(query_);
    auto* tagRow = new QHBoxLayout;
    // The picker reports the wanted selection; the dialog stores it and sets it back on the
    // picker, so tags_ stays the one source for both. The callback uses picker_, so it must not
    // run before this assignment is done.
    picker_ = new InspirationTagPicker(available_, tags_, true, std::nullopt, [this](QStringList next) {
        tags_ = next;
        picker_->setSelection(available_, tags_);
    });
    tagRow->addWidget(picker_, 1);
    auto* manage = new QPushButton(inspirationText(this, QStringLiteral("manageTags")));
    manage->setObjectName(QStringLiteral("inspiration-manage-tags"));
    // The local button pointer hides the method of the same name, hence this->manage().
    connect(manage, &QPushButton::clicked, this, [this] { tasks_.start(this->manage()); });
    tagRow->addWidget(manage);
    column->addLayout(tagRow);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(appInlineText(this, "时间范围", "時間範圍", "Date range")));
    rangeRow->addStretch();
    clearDates_ = new QPushButton(inspirationText(this, QStringLiteral("clearDates")));
    clearDates_->setObjectName(QStringLiteral("inspiration-clear-dates"));
    clearDates_->setFlat(true);
    // Drops both ends of the range at once; refreshDays() then hides this button, as there is
    // nothing left to clear.
    connect(clearDates_, &QPushButton::clicked, this, [this] {
        start_.reset();
        end_.reset();
        refreshDays();
    });
    rangeRow->addWidget(clearDates_);
    column->addLayout(rangeRow);
    auto* days = new QHBoxLayout;
    days->setSpacing(12);
    // The two day buttons start without text; refreshDays() fills them in at the end of the
    // constructor.
    startDay_ = new QPushButton;
    startDay_->setObjectName(QStringLiteral("inspiration-start-date"));
    endDay_ = new QPushButton;
    endDay_->setObjectName(QStringLiteral("inspiration-end-date"));
    for (QPushButton* day : {startDay_, endDay_}) {
        day->setIcon(inspirationIcon(this, "calendar_today", 18));
        day->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        days->addWidget(day, 1);
    }
    connect(startDay_, &QPushButton::clicked, this, [this] { tasks_.start(pickDay(true)); });
    connect(endDay_, &QPushButton::clicked, this, [this] { tasks_.start(pickDay(false)); });
    column->addLayout(days);
    auto* actions = new QHBoxLayout;
    auto* clear = new QPushButton(inspirationText(this, QStringLiteral("clearFilters")));
    clear->setObjectName(QStringLiteral("inspiration-filter-clear"));
    // Clearing empties the form and leaves the dialog open. The caller sees the cleared filters
    // once they are applied.
    connect(clear, &QPushButton::clicked, this, &InspirationFilterDialog::clearAll);
    actions->addWidget(clear);
    actions->addStretch();
    auto* cancel = new QPushButton(inspirationText(this, QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("inspiration-filter-cancel"));
    // Closes without applied(), so the edits made in the form are dropped.
    connect(cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    actions->addWidget(cancel);
    auto* apply = new QPushButton(inspirationText(this, QStringLiteral("applyFilters")));
    apply->setObjectName(QStringLiteral("inspiration-filter-apply"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &InspirationFilterDialog::applied);
    actions->addWidget(apply);
    column->addLayout(actions);
    // Comes last because it uses both day buttons and the clear button, which have to exist and be
    // in the layout by then.
    refreshDays();
}

// The keyword loses its outer spaces, so "  tea " becomes "tea" and a keyword of spaces counts as
// none. A day that is not set leaves that end of the range open.
InspirationFilters InspirationFilterDialog::chosen() const {
    return {.keyword = query_->text().trimmed(),
            .tagIds = QSet<QString>(tags_.begin(), tags_.end()),
            .start = start_,
            .end = end_};
}

// Keeps the start no later than the end, with the day just chosen winning. For a range of 3 to 10
// May, a new start of 12 May clears the end and leaves "from 12 May"; a start of 10 May keeps it,
// giving a single day.
void InspirationFilterDialog::setStart(std::optional<QDate> day) {
    start_ = day;
    if (start_ && end_ && *start_ > *end_) {
        end_.reset();
    }
    refreshDays();
}

// The mirror of setStart(): for a range starting on 3 May, an end of 1 May clears the start and
// leaves "until 1 May".
void InspirationFilterDialog::setEnd(std::optional<QDate> day) {
    end_ = day;
    if (start_ && end_ && *end_ < *start_) {
        start_.reset();
    }
    refreshDays();
}

// Resets keyword, tags and days but keeps available_, so the picker still offers the tags. Nothing
// is emitted here.
void InspirationFilterDialog::clearAll() {
    query_->clear();
    tags_.clear();
    picker_->setSelection(available_, tags_);
    start_.reset();
    end_.reset();
    refreshDays();
}

// Must run after each change of start_ or end_, since the buttons hold plain text. An unset day
// shows its prompt, and the clear button appears as soon as one of the two is set.
void InspirationFilterDialog::refreshDays() {
    const QLocale locale = this->locale();
    startDay_->setText(start_ ? locale.toString(*start_, QLocale::ShortFormat)
                              : appInlineText(this, "开始日期", "開始日期", "First day"));
    endDay_->setText(end_ ? locale.toString(*end_, QLocale::ShortFormat)
                          : appInlineText(this, "结束日期", "結束日期", "Last day"));
    clearDates_->setVisible(start_ || end_);
}

// Opens the picker on the day already set, or on today, within 1900 to 2100. The result goes
// through setStart() or setEnd(), which keep the range in order.
QCoro::Task<> InspirationFilterDialog::pickDay(bool start) {
    query_->clearFocus();
    const auto self = guardOf(this);
    const std::optional<QDate> current = start ? start_ : end_;
    auto picking =
        showAppAdaptiveDatePicker(this, QDate(1900, 1, 1), current.value_or(QDate::currentDate()), QDate(2100, 12, 31));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The dialog may be destroyed while the picker is open, so the guard is checked before a
    // member is touched. A cancelled pick leaves the old day in place.
    if (!self || !picked) {
        co_return;
    }
    if (start) {
        setStart(*picked);
    } else {
        setEnd(*picked);
    }
}

// Waits for the tag manager and the fresh tag list, then drops chosen tags that no longer exist.
// With a and b chosen and a new list of a and c, a stays chosen, b goes, and c is offered but not
// chosen.
QCoro::Task<> InspirationFilterDialog::manage() {
    query_->clearFocus();
    const auto self = guardOf(this);
    auto managing = manageTags_();
    std::vector<InspirationTag> tags = co_await std::move(managing);
    if (!self) {
        co_return;
    }
    // The new list has to be in place first, because the filter below looks the ids up in
    // available_.
    available_ = std::move(tags);
    tags_.removeIf([this](const QString& id) {
        return std::none_of(available_.begin(), available_.end(),
                            [&](const InspirationTag& tag) { return tag.id() == id; });
    });
    picker_->setSelection(available_, tags_);
}

// Centres the child on the panel and leaves the page when the child finishes. The finished signal
// is connected for the editor and the tag manager, the two types tested below; another child would
// need its own branch.
InspirationDialogPage::InspirationDialogPage(QWidget* child, int preferredWidth, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inspiration-dialog-page"));
    // Presses on the barrier stop here instead of reaching the page below.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inspirationDialogPanel(child, preferredWidth), 0, Qt::AlignCenter);
    // A page opened directly, with nothing below it, cannot pop, so it goes to the list instead.
    // Outside a router view nothing happens.
    auto finish = [this] {
        if (RouterView* view = RouterView::of(this)) {
            if (view->router().canPop()) {
                view->router().pop();
            } else {
                view->router().go(QStringLiteral("/inspirations"));
            }
        }
    };
    if (auto* editor = qobject_cast<InspirationEditor*>(child)) {
        connect(editor, &InspirationEditor::finished, this, finish);
    } else if (auto* tags = qobject_cast<InspirationTagsView*>(child)) {
        connect(tags, &InspirationTagsView::finished, this, finish);
    }
}

// The page covers its whole area with the barrier colour; the panel is a child widget and is
// painted on top.
void InspirationDialogPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::of(this)->dialogBarrierColor);
}

}  // namespace verdane
