/*
 * Builds the filter form, keeps the chosen entries in members and turns them into filters when
 * Search is tapped. makeParts creates the widgets before the dialog itself exists, and the private
 * constructor stores and connects them. A change of type, rank, seeds or dates is written to a
 * member and then shown by sync; the keyword is the exception and lives only in its line edit. The
 * pickers are coroutines that write back only if the dialog still exists and something was picked.
 * showSearchActionDialog turns the whole exchange into one awaited answer.
 */
#include "features/verdane/presentation/widgets/search_action_dialog.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/search_date_field.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"
#include "features/verdane/presentation/widgets/action_dialog_fit.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"
#include "features/verdane/presentation/widgets/action_form_texts.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/action_rank_selector.h"
#include "features/verdane/presentation/widgets/goal_selector_dialog.h"

#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Every part gets the same stretch of 1, so the parts share the width evenly. The row has no
// parent yet and belongs to whichever layout takes it.
QWidget* searchActionRow(QList<QWidget*> parts) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* part : parts) {
        layout->addWidget(part, 1);
    }
    return row;
}

}  // namespace

// Carries the widgets from makeParts to the constructor, which needs them for the base dialog's
// parameters as well as for its own members. It owns nothing: the widgets belong to their Qt
// parents once they are placed.
struct SearchActionDialog::Parts {
    QWidget* body;
    QLineEdit* keyword;
    ActionOutlinedChoice* positive;
    ActionOutlinedChoice* negative;
    ActionOutlinedChoice* rank;
    ActionAssociationSelector* seeds;
    ActionAssociationSelector* customSeeds;
    QPushButton* clearDates;
    SearchDateField* start;
    SearchDateField* end;
    QPushButton* clearFilters;
    QPushButton* search;
};

// Static because it runs before there is a dialog object, so texts are resolved against the
// context widget instead. The choices, selectors and date fields are left without their final
// looks and values; the first sync in the constructor supplies those.
SearchActionDialog::Parts SearchActionDialog::makeParts(QWidget* context) {
    Parts parts{};
    parts.body = new QWidget;
    auto* column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    parts.keyword = new QLineEdit;
    parts.keyword->setObjectName(QStringLiteral("search-action-keyword"));
    parts.keyword->setPlaceholderText(
        appInlineText(context, "输入搜索关键词", "輸入搜尋關鍵詞", "Enter search keyword"));
    parts.keyword->setMinimumHeight(44);
    parts.keyword->setClearButtonEnabled(true);
    column->addWidget(new AppAdaptiveFieldLabel(appInlineText(context, "关键词", "關鍵詞", "Keyword"), parts.keyword));
    parts.positive = new ActionOutlinedChoice;
    parts.positive->setObjectName(QStringLiteral("search-action-positive"));
    parts.negative = new ActionOutlinedChoice;
    parts.negative->setObjectName(QStringLiteral("search-action-negative"));
    parts.rank = new ActionOutlinedChoice;
    parts.rank->setObjectName(QStringLiteral("search-action-rank"));
    column->addWidget(searchActionRow({parts.positive, parts.negative, parts.rank}));
    // Empty parameters are enough here, as sync sets the label, the value text and the tap handler
    // of both selectors.
    parts.seeds = new ActionAssociationSelector({});
    parts.seeds->setObjectName(QStringLiteral("search-action-seeds"));
    parts.customSeeds = new ActionAssociationSelector({});
    parts.customSeeds->setObjectName(QStringLiteral("search-action-custom-seeds"));
    column->addWidget(searchActionRow({parts.seeds, parts.customSeeds}));
    auto* dateHeader = new QHBoxLayout;
    auto* heading = new QLabel(appInlineText(context, "时间范围", "時間範圍", "Date range"));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    dateHeader->addWidget(heading);
    dateHeader->addStretch();
    parts.clearDates = new QPushButton(appInlineText(context, "清除日期", "清除日期", "Clear dates"));
    parts.clearDates->setObjectName(QStringLiteral("search-action-clear-dates"));
    parts.clearDates->setFlat(true);
    dateHeader->addWidget(parts.clearDates);
    column->addLayout(dateHeader);
    // Both fields start without a date. The constructor connects their clicks, and sync shows the
    // stored days in them.
    parts.start = new SearchDateField(true, std::nullopt, {});
    parts.start->setObjectName(QStringLiteral("search-action-start"));
    parts.end = new SearchDateField(false, std::nullopt, {});
    parts.end->setObjectName(QStringLiteral("search-action-end"));
    column->addWidget(parts.start);
    column->addWidget(parts.end);
    // These two buttons are not added to the column. They stay without a parent until the
    // constructor passes them to the base dialog as its actions.
    parts.clearFilters = new QPushButton(appInlineText(context, "清空筛选", "清空篩選", "Clear filters"));
    parts.clearFilters->setObjectName(QStringLiteral("search-action-clear"));
    parts.clearFilters->setFlat(true);
    parts.search = new QPushButton(appInlineText(context, "搜索", "搜尋", "Search"));
    parts.search->setObjectName(QStringLiteral("search-action-search"));
    return parts;
}

// makeParts runs as an argument of the delegated call, so all widgets exist before the base class
// is constructed.
SearchActionDialog::SearchActionDialog(ProviderContainer& container, QWidget* context, OnSearch onSearch)
    : SearchActionDialog(container, context, std::move(onSearch), makeParts(context)) {}

// The base class is initialised before any member, so its parameters are assembled in a lambda
// called on the spot from the parts. The members then take their pointers from the same parts.
SearchActionDialog::SearchActionDialog(ProviderContainer& container, QWidget* context, OnSearch onSearch, Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              AppAdaptiveAlertDialogParams params;
              params.title = AppDialogTitle(appInlineText(context, "搜索行为", "搜尋行為", "Search Actions"));
              params.content = parts.body;
              params.actions = {parts.clearFilters, parts.search};
              params.maxWidth = 560;
              params.scrollable = true;
              return params;
          }(),
          context),
      container_(container),
      onSearch_(std::move(onSearch)),
      keyword_(parts.keyword),
      positive_(parts.positive),
      negative_(parts.negative),
      rankButton_(parts.rank),
      seeds_(parts.seeds),
      customSeeds_(parts.customSeeds),
      clearDates_(parts.clearDates),
      start_(parts.start),
      end_(parts.end) {
    setObjectName(QStringLiteral("search-action-dialog"));
    new ActionDialogFit(this, 500);
    // Wraps a step so that the keyword field gives up the focus before the step runs. The date
    // buttons are connected without it, and the two seed selectors clear the focus themselves
    // because sync connects them directly.
    const auto unfocused = [this](std::function<void()> step) {
        return [this, step = std::move(step)] {
            keyword_->clearFocus();
            step();
        };
    };
    connect(positive_, &QAbstractButton::clicked, this, unfocused([this] { tapType(domain::ActionType::positive); }));
    connect(negative_, &QAbstractButton::clicked, this, unfocused([this] { tapType(domain::ActionType::negative); }));
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // the coroutine has to guard against the dialog going away by itself.
    connect(rankButton_, &QAbstractButton::clicked, this, unfocused([this] { showRankSelector(); }));
    connect(clearDates_, &QPushButton::clicked, this, [this] { setDates(std::nullopt, std::nullopt); });
    connect(start_, &QAbstractButton::clicked, this, [this] { selectDate(true); });
    connect(end_, &QAbstractButton::clicked, this, [this] { selectDate(false); });
    connect(parts.clearFilters, &QPushButton::clicked, this, unfocused([this] { clearFilters(); }));
    connect(parts.search, &QPushButton::clicked, this, unfocused([this] { performSearch(); }));
    // Gives the still blank choices and selectors their texts and hides the clear dates button
    // before the dialog is shown.
    sync();
}

// Fills in only what has been entered, so an entry that was left alone keeps the default of a
// fresh ActionSearchFilters. The keyword is trimmed first: "  run " is handed over as "run", and a
// field holding only spaces counts as no keyword.
domain::ActionSearchFilters SearchActionDialog::filters() const {
    domain::ActionSearchFilters filters;
    const QString keyword = keyword_->text().trimmed();
    if (!keyword.isEmpty()) {
        filters.keyword = keyword;
    }
    filters.type = type_;
    if (!seedIds_.isEmpty()) {
        filters.seedIds = seedIds_;
    }
    if (!customSeedIds_.isEmpty()) {
        filters.customSeedIds = customSeedIds_;
    }
    if (rank_) {
        filters.rank = *rank_;
    }
    if (startDate_) {
        filters.startDate = localTime::at(*startDate_);
    }
    if (endDate_) {
        filters.endDate = localTime::at(*endDate_);
    }
    return filters;
}

// The callback must run before the close. The coroutine in showSearchActionDialog reads the stored
// filters once the dialog has answered, so they have to be in place by then. Closing with true
// gives the dialog an answer, which sets it apart from a dismissal.
void SearchActionDialog::performSearch() {
    if (onSearch_) {
        onSearch_(filters());
    }
    closeAppDialog(this, true);
}

// The two types exclude each other, and a second tap takes the choice back: positive followed by
// positive leaves none, positive followed by negative leaves negative.
void SearchActionDialog::tapType(domain::ActionType type) {
    type_ = type_ == type ? std::nullopt : std::optional(type);
    sync();
}

// Stores both ends as given, without the order check of pickDate. The clear dates button calls it
// with two empty values.
void SearchActionDialog::setDates(std::optional<QDate> start, std::optional<QDate> end) {
    startDate_ = start;
    endDate_ = end;
    sync();
}

// The day picked last wins. With an end of 10 March, picking a start of 12 March keeps the start
// and drops the end. Picking 10 March keeps both, since the comparison is strict and a range of a
// single day is allowed.
void SearchActionDialog::pickDate(bool start, QDate day) {
    if (start) {
        startDate_ = day;
        if (endDate_ && day > *endDate_) {
            endDate_.reset();
        }
    } else {
        endDate_ = day;
        if (startDate_ && day < *startDate_) {
            startDate_.reset();
        }
    }
    sync();
}

// Resets the form but neither closes the dialog nor calls onSearch_. The keyword field is cleared
// directly because sync does not touch it.
void SearchActionDialog::clearFilters() {
    keyword_->clear();
    type_.reset();
    seedIds_.clear();
    customSeedIds_.clear();
    rank_.reset();
    startDate_.reset();
    endDate_.reset();
    sync();
}

// The guard is taken before the first suspension. After the await the dialog may be gone, so
// members are reached only through self once it has been tested. Leaving the picker without a
// choice keeps the earlier rank.
QCoro::Task<> SearchActionDialog::showRankSelector() {
    const auto self = guardOf(this);
    auto picking = showActionRankPicker(this, rank_);
    const std::optional<int> picked = co_await std::move(picking);
    if (self && picked) {
        self->rank_ = picked;
        self->sync();
    }
}

// The dialog keeps the ids as qint64 while the picker works with int, so the list is converted on
// the way in and again on the way back. The picker is told whether the negative type is selected;
// no type at all counts as not negative.
QCoro::Task<> SearchActionDialog::showPredefinedSeedSelector() {
    keyword_->clearFocus();
    const auto self = guardOf(this);
    QList<int> initial;
    for (qint64 id : seedIds_) {
        initial.append(int(id));
    }
    auto picking = PredefinedSeedSelectorDialog::pick(this, initial, type_ == domain::ActionType::negative, true);
    const std::optional<QList<int>> picked = co_await std::move(picking);
    // No answer leaves the selection as it was, whereas an answered empty list goes on and clears
    // it.
    if (!self || !picked) {
        co_return;
    }
    self->seedIds_.clear();
    for (int id : *picked) {
        self->seedIds_.append(id);
    }
    self->sync();
}

// Follows the same steps as the predefined seeds, but these ids are strings and need no
// conversion, and the picker also takes the provider container.
QCoro::Task<> SearchActionDialog::showCustomSeedSelector() {
    keyword_->clearFocus();
    const auto self = guardOf(this);
    auto picking =
        CustomSeedSelectorDialog::pick(this, container_, customSeedIds_, type_ == domain::ActionType::negative);
    const std::optional<QStringList> picked = co_await std::move(picking);
    if (self && picked) {
        self->customSeedIds_ = *picked;
        self->sync();
    }
}

// The flag is a by-value parameter and so lives in the coroutine frame, where it still tells start
// from end after the wait. The picker opens on the stored day, or on today if there is none. The
// result goes through pickDate, which keeps the range in order and syncs.
QCoro::Task<> SearchActionDialog::selectDate(bool start) {
    const auto self = guardOf(this);
    const std::optional<QDate> current = start ? startDate_ : endDate_;
    auto picking =
        showAppAdaptiveDatePicker(this, QDate(1900, 1, 1), current.value_or(localTime::today()), QDate(2100, 12, 31));
    const std::optional<QDate> picked = co_await std::move(picking);
    if (self && picked) {
        self->pickDate(start, *picked);
    }
}

// Copies state one way, from the members to the widgets. Code that changes type_, rank_, the seed
// lists or the dates has to call it afterwards, or the form shows old values.
void SearchActionDialog::sync() {
    const QColor green = actionPositiveColor(), red = actionNegativeColor();
    positive_->setLook(ActionFormTexts::positive(this), green, green, type_ == domain::ActionType::positive, false);
    negative_->setLook(ActionFormTexts::negative(this), red, red, type_ == domain::ActionType::negative, false);
    // A click on a checkable button flips its checked state before clicked is emitted, so the
    // state is set again here from type_. setChecked does not emit clicked, so this cannot lead
    // back into tapType.
    positive_->setCheckable(true);
    positive_->setChecked(type_ == domain::ActionType::positive);
    negative_->setCheckable(true);
    negative_->setChecked(type_ == domain::ActionType::negative);
    // A chosen rank colours both the text and the border and marks the button as selected. Without
    // one it falls back to the theme's secondary text and neutral border colours.
    if (rank_) {
        const QColor color = ActionRank::color(rank_);
        rankButton_->setLook(ActionRank::fieldText(this, rank_), color, color, true, false);
    } else {
        const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
        rankButton_->setLook(ActionRank::fieldText(this, std::nullopt), secondary,
                             appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0)), false, false);
    }
    // The parameters are replaced as a whole on each sync, so the tap handler has to be given
    // again every time. A filled selector shows only how many seeds are chosen.
    seeds_->setParams({.label = ActionFormTexts::seedsLabel(this),
                       .valueText = seedIds_.isEmpty() ? ActionFormTexts::seedsNone(this)
                                                       : goalSelectorCountText(this, int(seedIds_.size())),
                       .hasValue = !seedIds_.isEmpty(),
                       .onTap = [this] { showPredefinedSeedSelector(); }});
    customSeeds_->setParams({.label = ActionFormTexts::customSeedsLabel(this),
                             .valueText = customSeedIds_.isEmpty()
                                              ? ActionFormTexts::notSelected(this)
                                              : goalSelectorCountText(this, int(customSeedIds_.size())),
                             .hasValue = !customSeedIds_.isEmpty(),
                             .onTap = [this] { showCustomSeedSelector(); }});
    // One set date is enough to show the button.
    clearDates_->setVisible(startDate_ || endDate_);
    start_->setDate(startDate_);
    end_->setDate(endDate_);
}

// The chosen filters travel through a shared object, because the dialog's callback writes them and
// this coroutine reads them later, and both must keep them alive. The container is captured as a
// plain pointer and has to outlive the dialog.
QCoro::Task<std::optional<domain::ActionSearchFilters>> showSearchActionDialog(QWidget* context,
                                                                               ProviderContainer& container) {
    auto filters = std::make_shared<domain::ActionSearchFilters>();
    ProviderContainer* shared = &container;
    auto showing = showAppAnchoredDialog(context, [context, shared, filters] {
        return new SearchActionDialog(*shared, context,
                                      [filters](const domain::ActionSearchFilters& chosen) { *filters = chosen; });
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Only the presence of an answer counts, not its value. Searching with a blank form therefore
    // returns an empty filter set, which the caller can tell from the nothing of a dismissal.
    if (!answer) {
        co_return std::nullopt;
    }
    co_return *filters;
}

}  // namespace verdane
