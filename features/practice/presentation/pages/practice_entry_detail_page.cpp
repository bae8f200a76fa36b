/*
 * Shows one practice entry as a list of rows under an app bar and starts the operations that
 * change it. The controller holds the state; a change of it calls render, which picks one of four
 * stacked widgets and turns the state into rows through practiceEntryDetailItems and buildItem.
 * Menu and row clicks go the other way, as coroutines that ask the user in a dialog where needed
 * and then call the controller. The page can be destroyed while such a coroutine waits, so they
 * hold a guarded pointer to the page, a shared copy of the controller, or both.
 */
#include "features/practice/presentation/pages/practice_entry_detail_page.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/platform/settled.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/pages/practice_entry_detail_items.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/practice_journal_card.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t detailLinkOffGlyph = 0xE16F;   // link_off
constexpr char32_t detailOptionsGlyph = 0xE5D4;   // more_vert

// A missing key and a value of another type both give no string, so callers need a single
// fallback. The key must be tested before the lookup, because indexing a const object cannot add a
// missing one.
std::optional<QString> detailString(const Json& object, const char* key) {
    if (object.contains(key) && object[key].is_string()) {
        return json::toQt(object[key].get<std::string>());
    }
    return std::nullopt;
}

// A task that is already finished, for the refresh callbacks: they must return something to await
// even when the page is gone.
QCoro::Task<> detailNothing() { co_return; }

// The key becomes the object name, by which a button can be found whatever language its text is
// in. The button has no parent yet; the layout or dialog that receives it takes it over.
QPushButton* detailTextButton(const QString& text, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    return button;
}

// A label above a value; the two sit side by side on a card at least 480 wide.
class PracticeDetailTimes : public QWidget {
public:
    // Equal stretch factors give both times the same share of the width. The direction set here is
    // provisional, since resizeEvent chooses it from the real width.
    PracticeDetailTimes(QWidget* planned, QWidget* recorded) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(12);
        layout_->addWidget(planned, 1);
        layout_->addWidget(recorded, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The limit belongs to the wide form: 480 puts the two side by side, 479 stacks them.
        layout_->setDirection(width() >= 480 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout* layout_;
};

// The value label has the same object name in both boxes, so only the box's own key tells the
// planned time from the recorded one.
QWidget* detailLabelledTime(const QString& key, const QString& label, const QString& value) {
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(label);
    setAppTextStyle(caption, AppTextStyle::labelMedium);
    auto* text = new QLabel(value);
    text->setObjectName(QStringLiteral("practice-entry-time-value"));
    text->setWordWrap(true);
    setAppTextStyle(text, AppTextStyle::bodyMedium);
    column->addWidget(caption);
    column->addWidget(text);
    return box;
}

// The operation is compared exactly, in upper case. An unknown or empty one falls through to the
// general wording at the end, so a new kind of revision still gets a heading.
QString detailRevisionTitle(const QWidget* context, const QString& operation) {
    if (operation == QLatin1String("UPDATE")) {
        return appInlineText(context, "修改备注或安排", "修改備注或安排", "Edit note or occurrence");
    }
    if (operation == QLatin1String("VOID")) {
        return appInlineText(context, "作废记录", "作廢記錄", "Void entry");
    }
    if (operation == QLatin1String("RESTORE")) {
        return appInlineText(context, "恢复记录", "恢復記錄", "Restore entry");
    }
    if (operation == QLatin1String("MIGRATE_EMPTY")) {
        return appInlineText(context, "空记录历史整理", "空記錄歷史整理", "Empty entry cleanup");
    }
    return appInlineText(context, "修改记录", "修改記錄", "Edit entry");
}

// The correction dialog: one option per candidate; the chosen occurrence's id, or none.
QCoro::Task<std::optional<QString>> choosePracticeOccurrence(QPointer<QWidget> context,
                                                             std::vector<PracticeOccurrence> candidates) {
    // The controller calls this after work of its own, by which time the page may have been
    // destroyed and the pointer cleared. With nothing to anchor a dialog to, the answer is the
    // same as no choice.
    if (!context) {
        co_return std::nullopt;
    }
    const AppLocalizations texts = AppLocalizations::of(context);
    const QString title = appFeatureText(context, QStringLiteral("纠正到同一计划的安排"));
    QList<QPair<QString, QString>> options;
    for (const PracticeOccurrence& candidate : candidates) {
        const Json& json = candidate.json();
        const std::optional<qint64> seed = candidate.seedId();
        // A seed's localized name takes precedence over the stored itemName; with neither, the
        // label holds just a blank and the time.
        const QString name = seed ? PredefinedSeedL10n::getSeedName(texts, int(*seed))
                                  : detailString(json, "itemName").value_or(QString());
        const std::optional<qint64> at = candidate.scheduledAt();
        const QString time = at ? practiceTime(texts, *at)
                                : texts.pick(QStringLiteral("未设时刻"), QStringLiteral("未設時刻"),
                                             QStringLiteral("No time assigned"));
        options.append({candidate.id(), name + u' ' + time});
    }
    QWidget* look = context.data();
    // The builder captures copies of the title and the options, so it does not depend on the
    // candidates once it runs.
    auto choosing = showAppAnchoredDialog(context, [look, title, options] {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        for (const auto& [id, label] : options) {
            auto* option = detailTextButton(label, QStringLiteral("practice-correct-option"));
            option->setStyleSheet(QStringLiteral("text-align: left;"));
            // The option closes the dialog that contains it and hands over its own occurrence id
            // as the result. The id is captured by value, since the loop variable is gone by the
            // time of a click.
            QObject::connect(option, &QPushButton::clicked, option, [option, id] { closeAppDialog(option, id); });
            column->addWidget(option);
        }
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = list, .maxWidth = 560, .scrollable = true}, look);
        dialog->setObjectName(QStringLiteral("practice-correct-dialog"));
        return dialog;
    });
    // An empty result means that no option was chosen, which is passed on as no id rather than as
    // an empty string.
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return chosen->toString();
}

// The history dialog, without buttons; completes when it is closed.
QCoro::Task<> showPracticeRevisions(QPointer<QWidget> context, std::vector<Json> revisions) {
    // The same test as in the correction dialog: the page may have gone while the revisions were
    // being read.
    if (!context) {
        co_return;
    }
    const AppLocalizations texts = AppLocalizations::of(context);
    const QString title = appFeatureText(context, QStringLiteral("修改历史"));
    QList<QPair<QString, QString>> rows;
    for (const Json& revision : revisions) {
        const QString operation = detailString(revision, "operation").value_or(QString());
        // Only an integer is taken as a time. If createdAt is missing, a string or a fraction, the
        // time part of the subtitle stays empty and the row is still shown.
        const std::optional<qint64> at =
            revision.contains("createdAt") && revision["createdAt"].is_number_integer()
                ? std::optional<qint64>(revision["createdAt"].get<qint64>())
                : std::nullopt;
        std::optional<QString> before;
        // The snapshot must be an object before its note is looked up; a null or absent one leaves
        // the earlier note unset, and the subtitle then says None.
        if (revision.contains("beforeSnapshot") && revision["beforeSnapshot"].is_object()) {
            before = detailString(revision["beforeSnapshot"], "note");
        }
        // An entry saved without a note keeps an empty one: that reads as no note, as on the page.
        if (before && before->trimmed().isEmpty()) {
            before.reset();
        }
        // The first line holds the time of the change and the second the note as it was before it,
        // so a row tells what was replaced, not what was written.
        const QString subtitle = featureMessage(
            texts, QStringLiteral("{p0}\n修改前备注：{p1}"),
            {at ? practiceTime(texts, *at) : QString(),
             before.value_or(texts.pick(QStringLiteral("无"), QStringLiteral("無"), QStringLiteral("None")))});
        rows.append({detailRevisionTitle(context, operation), subtitle});
    }
    QWidget* look = context.data();
    auto showing = showAppAnchoredDialog(context, [look, title, rows] {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const auto& [heading, subtitle] : rows) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("practice-revision"));
            auto* lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            auto* top = new QLabel(heading);
            top->setObjectName(QStringLiteral("practice-revision-title"));
            setAppTextStyle(top, AppTextStyle::titleSmall);
            auto* bottom = new QLabel(subtitle);
            bottom->setObjectName(QStringLiteral("practice-revision-subtitle"));
            bottom->setWordWrap(true);
            setAppTextStyle(bottom, AppTextStyle::bodySmall);
            lines->addWidget(top);
            lines->addWidget(bottom);
            column->addWidget(row);
        }
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = list, .maxWidth = 560, .scrollable = true}, look);
        dialog->setObjectName(QStringLiteral("practice-revisions-dialog"));
        return dialog;
    });
    co_await std::move(showing);
}

}  // namespace

// The page is pushed as soon as this is called, because a QCoro task runs at once up to its first
// suspension. Awaiting the result means waiting for the task that pushAppPage returns.
QCoro::Task<> openPracticeEntryDetailPage(QWidget* context, ProviderContainer& container, QString entryId) {
    ProviderContainer* scope = &container;
    // Over the page of the shell that opened it, so the navigation stays beside it.
    auto showing = pushAppPage(context, new PracticeEntryDetailPage(*scope, entryId));
    co_await std::move(showing);
}

// The order matters: the list, the model and the stacked states must exist before the first
// render, which writes to all of them, and the listener must be in place before load, whose
// outcome reaches the page through it. The controller is held by shared pointer so that a running
// coroutine can keep it beyond the page's own life.
PracticeEntryDetailPage::PracticeEntryDetailPage(ProviderContainer& container, QString entryId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(std::make_shared<PracticeEntryDetailController>(container, std::move(entryId))) {
    setObjectName(QStringLiteral("practice-entry-detail-page"));
    appBarHolder_ = new QWidget;
    new QVBoxLayout(appBarHolder_);
    appBarHolder_->layout()->setContentsMargins(0, 0, 0, 0);

    placeholder_ = new QWidget;
    auto* placeholderColumn = new QVBoxLayout(placeholder_);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    placeholderColumn->addStretch(1);
    failure_ = new QLabel;
    failure_->setObjectName(QStringLiteral("practice-entry-failure"));
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->setContentsMargins(24, 24, 24, 24);
    empty_ = new QWidget;

    // The returned view, model and items belong together: render fills the model through items,
    // and the build callback makes the widget for a row out of its value.
    const PagedListParts parts = assemblePagedList<PracticeEntryDetailItem>(
        {.objectName = QStringLiteral("practice-entry-list"),
         .padding = QMargins(16, 16, 16, 24),
         .build =
             [this](const PracticeEntryDetailItem& item, QWidget*) {
                 // Rows stand 10 apart.
                 auto* row = new QWidget;
                 // The gap is a bottom margin inside each row's wrapper, so the last row has it
                 // too, above the list's own bottom padding of 24.
                 auto* spaced = new QVBoxLayout(row);
                 spaced->setContentsMargins(0, 0, 0, 10);
                 spaced->addWidget(buildItem(item));
                 return row;
             },
         .footer = false},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    list_->setMaximumWidth(850);
    // The callback holds a guarded pointer instead of this, so a pull that arrives once the page
    // is gone ends in an empty task.
    new AppPullToRefresh(list_, [guard = QPointer<PracticeEntryDetailPage>(this)] {
        return guard ? guard->refresh() : detailNothing();
    });
    listPage_ = new QWidget;
    auto* centre = new QHBoxLayout(listPage_);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    // At most 850 wide, centred: the room beyond goes to both sides alike.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centre->addStretch(1);
    // A factor of 1000 against 1 on each side leaves a narrow page almost wholly to the list: at
    // 600 wide each side gets under one pixel. At 1050 the list stops at its maximum of 850 and
    // the sides get 100 each.
    centre->addWidget(list_, 1000);
    centre->addStretch(1);

    auto* stateHolder = new QWidget;
    states_ = new QStackedLayout(stateHolder);
    // The placeholder is added first and is therefore the current widget until render chooses. The
    // cast gives the braced list one common element type, as failure_ is a QLabel.
    for (QWidget* state : {placeholder_, static_cast<QWidget*>(failure_), empty_, listPage_}) {
        states_->addWidget(state);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBarHolder_);
    layout->addWidget(stateHolder, 1);

    controller_->listen(this, [this](const PracticeEntryDetailState&) { render(); });
    // A change of user is rendered from the event loop, not from inside the container's
    // notification. The page may be destroyed between the two, hence the second test of the guard.
    // The watch is needed besides the controller's listener because render also depends on who is
    // signed in.
    userWatch_ = container.listen(currentUserIdProvider, [guard = QPointer<PracticeEntryDetailPage>(this)] {
        QTimer::singleShot(0, guard, [guard] {
            if (guard) {
                guard->render();
            }
        });
    });
    // Rendering before the load gives the page its app bar and a first widget right away, without
    // waiting for the read.
    render();
    // The task is deliberately not awaited, since a constructor cannot suspend; it goes on by
    // itself, and the listener above renders what it changes.
    auto loading = controller_->load();
    Q_UNUSED(loading);
}

// Disposing tells the controller that the page is done, but need not destroy it: a coroutine that
// copied the shared pointer keeps the object alive until it finishes.
PracticeEntryDetailPage::~PracticeEntryDetailPage() { controller_->dispose(); }

QCoro::Task<> PracticeEntryDetailPage::refresh() {
    // The local copy lives in the coroutine frame, so the controller outlasts the wait even if the
    // page does not. Nothing of the page is touched after the await.
    const auto controller = controller_;
    auto loading = controller->load();
    co_await std::move(loading);
}

// None gives an empty string. Callers test for it first and then show the error instead.
QString PracticeEntryDetailPage::noticeText(PracticeEntryDetailState::Notice notice) const {
    switch (notice) {
        case PracticeEntryDetailState::Notice::freeEntry:
            return appFeatureText(this, QStringLiteral("自由记录没有可纠正的计划安排"));
        case PracticeEntryDetailState::Notice::alreadySent:
            return appFeatureText(this, QStringLiteral("原请求已发送，确认结果后才能修改"));
        case PracticeEntryDetailState::Notice::none:
            break;
    }
    return {};
}

// A notice takes precedence over an error, in the same order as in the error row that buildItem
// makes, so both give the same wording for one state.
QString PracticeEntryDetailPage::errorText() const {
    const PracticeEntryDetailState& state = controller_->state();
    if (state.notice != PracticeEntryDetailState::Notice::none) {
        return noticeText(state.notice);
    }
    return state.error ? featureError(AppLocalizations::of(this), state.error) : QString();
}

// The divider among the items is a plain QFrame, so the cast to QPushButton fails and it adds no
// label.
QStringList PracticeEntryDetailPage::optionLabels() const {
    QStringList labels;
    for (QWidget* item : optionItems_) {
        if (auto* button = qobject_cast<QPushButton*>(item)) {
            labels.push_back(button->text());
        }
    }
    return labels;
}

// Works in two parts. The options are worked out on each call, but the bar is rebuilt only when
// its signature differs from the one shown; the enabled state is then set in either case. An
// option that depends on new state has to change the signature, or the old bar stays.
void PracticeEntryDetailPage::renderAppBar() {
    const PracticeEntryDetailState& state = controller_->state();
    const bool shown = state.entry.has_value() && controller_->ownerSignedIn();
    struct Option {
        QString source;
        QString key;
        std::function<void()> run;
    };
    std::vector<Option> options;
    // Wraps a coroutine method in a plain callback that starts it and drops the task. The inner
    // lambda captures the method pointer by value, so it stays valid after this function returns.
    const auto run = [this](QCoro::Task<> (PracticeEntryDetailPage::*operation)()) {
        return [this, operation] {
            auto running = (this->*operation)();
            Q_UNUSED(running);
        };
    };
    if (shown) {
        const PracticeEntry& entry = *state.entry;
        // An entry that is still local offers nothing but its own edit; the note, correction, void
        // and history options belong to the other branch.
        if (state.localPending()) {
            options.push_back({QStringLiteral("编辑本机记录"), QStringLiteral("practice-entry-edit-local"),
                               run(&PracticeEntryDetailPage::editLocal)});
        } else {
            options.push_back({QStringLiteral("修改备注"), QStringLiteral("practice-entry-edit-note"),
                               run(&PracticeEntryDetailPage::editNote)});
            // Both conditions test for presence: a planId must be there and a calendarAllocationId
            // must not. An entry without a plan gets no correction option.
            if (entry.text("planId") && !entry.text("calendarAllocationId")) {
                options.push_back({QStringLiteral("纠正安排"), QStringLiteral("practice-entry-correct"),
                                   run(&PracticeEntryDetailPage::correctOccurrence)});
            }
            // An entry without a status compares unequal to ACTIVE and so gets no append option.
            if (entry.text("status") == QStringLiteral("ACTIVE")) {
                options.push_back({QStringLiteral("追加记录"), QStringLiteral("practice-entry-append"),
                                   run(&PracticeEntryDetailPage::append)});
            }
            // The flag is captured by value, so a click does what the button's label said when it
            // was built. When the entry is voided or restored the label changes, which changes the
            // signature and brings a new button with the opposite action.
            const bool voided = state.voided();
            options.push_back({voided ? QStringLiteral("恢复") : QStringLiteral("作废"),
                               voided ? QStringLiteral("practice-entry-restore") : QStringLiteral("practice-entry-void"),
                               [this, voided] {
                                   auto running = lifecycle(!voided);
                                   Q_UNUSED(running);
                               }});
            // An empty source marks the place of a divider; the loop that builds the menu turns it
            // into a line and attaches no action.
            options.push_back({QString(), QString(), {}});
            options.push_back({QStringLiteral("修改历史"), QStringLiteral("practice-entry-revisions"),
                               run(&PracticeEntryDetailPage::showRevisions)});
        }
    }
    // The signature is the shown flag followed by the worded labels, one per line: a bar without a
    // menu gives just 0, one with a menu starts with 1. Since it is never empty, clearing
    // shownAppBar_ is enough to force a rebuild.
    QString signature = QString::number(int(shown));
    for (const Option& option : options) {
        signature += u'\n' + appFeatureText(this, option.source);
    }
    // Keeping an unchanged bar leaves its buttons and any open menu in place while the state
    // changes underneath, for instance when busy is set and cleared.
    if (signature != shownAppBar_) {
        shownAppBar_ = signature;
        // takeAt hands over the layout item, which has to be deleted here, while the widget is a
        // separate object. The widget is deleted later because the rebuild can start from a click
        // on one of its own children, and hidden now so that it does not show beside the new bar.
        while (QLayoutItem* item = appBarHolder_->layout()->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // These pointers refer to children of the bar just discarded. They must be dropped before
        // the new bar is filled, or the loop at the end would reach into deleted widgets on a
        // later render.
        optionItems_.clear();
        optionsButton_ = nullptr;
        AppRefreshAppBar::Params bar;
        bar.title = appFeatureText(this, QStringLiteral("练习记录"));
        bar.refreshTooltip = appFeatureText(this, QStringLiteral("刷新"));
        bar.refresh = [guard = QPointer<PracticeEntryDetailPage>(this)] {
            return guard ? guard->refresh() : detailNothing();
        };
        if (shown) {
            // Created without a parent because the menu that will own it does not exist yet; the
            // buttons need the pointer first, for closing the menu.
            auto* controller = new AppMenuController;
            for (const Option& option : options) {
                if (option.source.isEmpty()) {
                    auto* divider = new QFrame;
                    divider->setFrameShape(QFrame::HLine);
                    optionItems_.append(divider);
                    continue;
                }
                auto* button = detailTextButton(appFeatureText(this, option.source), option.key);
                // The action is copied into the handler because the options vector ends with this
                // call. The menu closes before the action starts, so a dialog that the action
                // opens does not compete with it.
                connect(button, &QPushButton::clicked, this, [controller, run = option.run] {
                    controller->close();
                    run();
                });
                optionItems_.append(button);
            }
            const QString tooltip = appInlineText(this, "践行选项", "踐行選項", "Practice options");
            auto* menu = new AppToolbarMenu(
                optionItems_,
                [this, tooltip](AppToolbarMenu*, AppMenuController* menuController) {
                    // The opener is made inside the menu's builder callback, so optionsButton_
                    // stays null until the menu calls it. That is one reason for the null test
                    // further down; a bar without a menu is the other.
                    auto* open = new QToolButton;
                    open->setObjectName(QStringLiteral("practice-entry-options"));
                    open->setToolTip(tooltip);
                    open->setAccessibleName(tooltip);
                    open->setAutoRaise(true);
                    open->setIcon(QIcon(practiceGlyphPixmap(detailOptionsGlyph,
                                                            AppTheme::of(this)->scheme.onSurfaceVariant, 22)));
                    connect(open, &QToolButton::clicked, menuController,
                            [menuController] { menuController->setOpen(!menuController->isOpen()); });
                    optionsButton_ = open;
                    return open;
                },
                {.controller = controller, .alignment = Qt::AlignBottom | Qt::AlignRight, .width = 220});
            // From here the menu owns the controller, and both go together when the bar is
            // replaced.
            controller->setParent(menu);
            bar.actions = {menu};
        }
        appBarHolder_->layout()->addWidget(new AppRefreshAppBar(bar));
    }
    // Busy is not part of the signature, so it has to be applied on each render, whether the bar
    // was rebuilt or kept.
    if (optionsButton_) {
        optionsButton_->setEnabled(!state.busy);
    }
    for (QWidget* item : optionItems_) {
        item->setEnabled(!state.busy);
    }
}

// The tests run from strongest to weakest: the wrong account hides everything, a missing entry
// shows the failure or the placeholder, and only then are rows built. The app bar comes first
// because it has to change in all of these cases, including the early returns.
void PracticeEntryDetailPage::render() {
    renderAppBar();
    const PracticeEntryDetailState& state = controller_->state();
    if (!controller_->ownerSignedIn()) {
        // Another account signed in: nothing of this one is shown.
        model_->replaceFrom(0, {});
        states_->setCurrentWidget(empty_);
        return;
    }
    if (!state.entry) {
        model_->replaceFrom(0, {});
        // The full-page failure is for a first read that brought no entry. Once an entry is
        // present an error no longer hides it: it becomes the last row of the list.
        if (state.error) {
            failure_->setText(featureError(AppLocalizations::of(this), state.error));
            states_->setCurrentWidget(failure_);
        } else {
            states_->setCurrentWidget(placeholder_);
        }
        return;
    }
    // The whole row list is worked out anew from the state each time; the keys and sameAs of the
    // items are what allow unchanged rows to keep their widgets.
    showPagedListRows(model_, items_, pagedListEntries(practiceEntryDetailItems(state)));
    states_->setCurrentWidget(listPage_);
}

// Makes a new widget for one row value; the list's build callback wraps it. It reads the item and
// not the controller's state, so whatever a row shows must be a field of the item, or a change of
// it would go unnoticed by sameAs.
QWidget* PracticeEntryDetailPage::buildItem(const PracticeEntryDetailItem& item) {
    const auto theme = AppTheme::of(this);
    const auto text = [](const QString& shown, const QString& key) {
        auto* label = new QLabel(shown);
        label->setObjectName(key);
        label->setWordWrap(true);
        label->setContentsMargins(4, 4, 4, 4);
        return label;
    };
    switch (item.kind) {
        case PracticeEntryDetailItem::Kind::summary:
            return buildSummary(item);
        case PracticeEntryDetailItem::Kind::localPending:
            return text(appFeatureText(this, QStringLiteral("保存在本机，尚未同步")),
                        QStringLiteral("practice-entry-local-pending"));
        case PracticeEntryDetailItem::Kind::voided:
            return text(featureMessage(AppLocalizations::of(this), QStringLiteral("已作废：{p0}"), {item.text}),
                        QStringLiteral("practice-entry-voided"));
        case PracticeEntryDetailItem::Kind::note: {
            auto* note = text(item.text, QStringLiteral("practice-entry-note"));
            note->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return note;
        }
        case PracticeEntryDetailItem::Kind::action: {
            // Parsing the stored record can throw. The row then shrinks to a label with the title,
            // under the same object name and without a detach button, instead of taking the whole
            // page down.
            try {
                const domain::ActionEntity action = domain::ActionEntity::fromJson(item.record->toJson());
                ProviderContainer* container = &container_;
                auto* card = new ActionCard(container_, action,
                                            {.onTap =
                                                 [this, container, action] {
                                                     // The tap handler has its own copy of the action, as
                                                     // the parsed one is local to this branch. The
                                                     // dialog's task is started and not awaited.
                                                     auto showing = showActionDetailDialog(this, *container, action);
                                                     Q_UNUSED(showing);
                                                 },
                                             // The record's own times above it are practice times.
                                             .timeZone = QTimeZone(8 * 3600)});
                card->setObjectName(QStringLiteral("practice-entry-action"));
                // The painted card holds no widgets: its detach button stands beside it.
                QWidget* detach = buildDetachButton(item);
                // There is no button while the entry is local, and the card then fills the row
                // without an extra layout around it.
                if (!detach) {
                    return card;
                }
                auto* row = new QWidget;
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                rowLayout->setSpacing(8);
                rowLayout->addWidget(card, 1);
                rowLayout->addWidget(detach, 0, Qt::AlignTop);
                return row;
            } catch (...) {
                return text(item.record->text("title").value_or(QString()),
                            QStringLiteral("practice-entry-action"));
            }
        }
        case PracticeEntryDetailItem::Kind::commitment: {
            // The same fallback as for an action, with the record's content as the text. Here the
            // card takes the detach button itself as its trailing widget, which is null for a
            // local entry.
            try {
                VerdaneCommitmentCard::Params params;
                params.commitment = domain::CommitmentEntity::fromJson(item.record->toJson());
                params.trailing = buildDetachButton(item);
                auto* card = new VerdaneCommitmentCard(params);
                card->setObjectName(QStringLiteral("practice-entry-commitment"));
                return card;
            } catch (...) {
                return text(item.record->text("content").value_or(QString()),
                            QStringLiteral("practice-entry-commitment"));
            }
        }
        case PracticeEntryDetailItem::Kind::error: {
            // The notice is tested first because a row that has one may carry no exception to
            // word.
            auto* error = text(item.notice != PracticeEntryDetailState::Notice::none
                                   ? noticeText(item.notice)
                                   : featureError(AppLocalizations::of(this), item.error),
                               QStringLiteral("practice-entry-error"));
            error->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
            return error;
        }
    }
    // Each kind returns from within the switch; this is the value for the path the compiler still
    // sees after it.
    return new QWidget;
}

// Expects item.entry to be set, which holds for summary rows only. The card is built from the top
// down: the kind line, the item with its learning button, then the two times.
QWidget* PracticeEntryDetailPage::buildSummary(const PracticeEntryDetailItem& item) {
    const PracticeEntry& entry = *item.entry;
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QStringList kind{appFeatureText(this, QStringLiteral("ziz"))};
    // The round is added for this mode alone, and a missing round number reads as 1.
    if (entry.text("standardMode") == QStringLiteral("SEED_CYCLE")) {
        const QString round = QString::number(entry.roundNo().value_or(1));
        kind.push_back(texts.pick(QStringLiteral("第 ") + round + QStringLiteral(" 轮"),
                                  QStringLiteral("第 ") + round + QStringLiteral(" 輪"), QStringLiteral("Round ") + round));
    }
    auto* kindLine = new QLabel(kind.join(QStringLiteral(" · ")));
    kindLine->setObjectName(QStringLiteral("practice-entry-kind"));
    setAppTextStyle(kindLine, AppTextStyle::labelLarge);
    column->addWidget(kindLine);

    // The name is looked up in three steps: the occurrence's seed, the entry's seed, then the
    // stored item name. With an occurrence seed of 3 and an entry seed of 5, the line is named
    // after 3, and the learning button receives the same seed.
    std::optional<qint64> seed = item.occurrenceSeedId;
    if (!seed) {
        seed = entry.seedId();
    }
    const QString name = seed ? PredefinedSeedL10n::getSeedName(texts, int(*seed)) : entry.itemName().value_or(QString());
    // Without a name the whole line is left out, the learning button included.
    if (!name.isEmpty()) {
        auto* itemLine = new QWidget;
        auto* line = new QHBoxLayout(itemLine);
        line->setContentsMargins(0, 0, 0, 0);
        auto* itemName = new QLabel(name);
        itemName->setObjectName(QStringLiteral("practice-entry-item"));
        itemName->setWordWrap(true);
        setAppTextStyle(itemName, AppTextStyle::titleMedium, {.weight = 600});
        line->addWidget(itemName, 1);
        auto* learning = new PracticeLearningButton(seed, entry.itemVersionId(), openPracticeLearning);
        learning->setObjectName(QStringLiteral("practice-entry-learning"));
        line->addWidget(learning);
        column->addWidget(itemLine);
    }

    QString planned;
    // The order of the cases matters. A known time wins; then an entry with neither occurrenceId
    // nor planStepId is called unscheduled, before loading is considered, so it does not claim to
    // be waiting for a time. The last case is an entry tied to a plan whose time is neither known
    // nor being read.
    if (item.plannedAt) {
        planned = practiceTime(texts, *item.plannedAt);
    } else if (!entry.text("occurrenceId") && !entry.text("planStepId")) {
        planned = texts.pick(QStringLiteral("自由记录 · 未关联安排"), QStringLiteral("自由記錄 · 未關聯安排"),
                             QStringLiteral("Unscheduled entry"));
    } else if (item.occurrenceLoading) {
        planned = texts.pick(QStringLiteral("加载中..."), QStringLiteral("載入中..."), QStringLiteral("Loading..."));
    } else {
        planned = texts.pick(QStringLiteral("暂无法读取计划时间"), QStringLiteral("暫無法讀取計畫時間"),
                             QStringLiteral("Scheduled time is unavailable"));
    }
    const qint64 createdAt = entry.createdAt().value_or(0);
    column->addWidget(new PracticeDetailTimes(
        detailLabelledTime(QStringLiteral("practice-entry-planned-time"),
                           texts.pick(QStringLiteral("计划填写时间"), QStringLiteral("計畫填寫時間"),
                                      QStringLiteral("Scheduled for")),
                           planned),
        detailLabelledTime(QStringLiteral("practice-entry-recorded-time"),
                           texts.pick(QStringLiteral("记录时间"), QStringLiteral("記錄時間"), QStringLiteral("Recorded at")),
                           practiceTime(texts, createdAt))));
    PracticeCardSurface::Params look;
    look.tint = PracticeJournalCard::defaultAccent;
    look.emphasis = true;
    auto* card = new PracticeCardSurface(content, look);
    card->setObjectName(QStringLiteral("practice-entry-summary"));
    return card;
}

// Returns null when the record cannot be detached, and both callers rely on that: the action row
// then shows its card alone and the commitment card gets no trailing widget.
QWidget* PracticeEntryDetailPage::buildDetachButton(const PracticeEntryDetailItem& item) {
    if (!item.detachable) {
        return nullptr;
    }
    const bool action = item.kind == PracticeEntryDetailItem::Kind::action;
    // These are the same list names and id keys from which practiceEntryDetailItems and key()
    // work, so the id on the button is the id in the row's key.
    const QString kind = action ? QStringLiteral("actions") : QStringLiteral("commitments");
    const QString recordId = item.record->id(action ? "actionId" : "commitmentId");
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("practice-entry-detach-") + recordId);
    button->setAutoRaise(true);
    const QString tooltip = appFeatureText(this, QStringLiteral("解除聚合关联，保留普通记录"));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(QIcon(practiceGlyphPixmap(detailLinkOffGlyph, AppTheme::of(this)->scheme.onSurfaceVariant, 20)));
    // Busy is one of the fields sameAs compares, so a row whose button must change its enabled
    // state counts as changed.
    button->setEnabled(!item.busy);
    // The handler captures the two strings and not the item, which is only a reference for the
    // length of this call.
    connect(button, &QToolButton::clicked, this, [this, kind, recordId] {
        auto detaching = detach(kind, recordId);
        Q_UNUSED(detaching);
    });
    return button;
}

// True comes back only from the confirm button. Cancel delivers false, and a dialog closed with no
// answer delivers nothing, which also counts as no. The page may be gone when this completes, so
// callers test their own guard before using the answer.
QCoro::Task<bool> PracticeEntryDetailPage::confirm(QString title, QString message) {
    const QString cancel = appFeatureText(this, QStringLiteral("取消"));
    const QString ok = appFeatureText(this, QStringLiteral("确认"));
    QWidget* look = this;
    auto asking = showAppAnchoredDialog(this, [look, title, message, cancel, ok] {
        auto* body = new QLabel(message);
        body->setWordWrap(true);
        auto* no = detailTextButton(cancel, QStringLiteral("practice-confirm-cancel"));
        auto* yes = detailTextButton(ok, QStringLiteral("practice-confirm-ok"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = body, .actions = {no, yes}, .maxWidth = 560}, look);
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

// One path for both directions: voiding picks the question and, after consent, the controller
// call.
QCoro::Task<> PracticeEntryDetailPage::lifecycle(bool voiding) {
    const auto self = guardOf(this);
    auto asking = confirm(appFeatureText(this, voiding ? QStringLiteral("作废这次练习？") : QStringLiteral("恢复这次练习？")),
                          appFeatureText(this, QStringLiteral("普通行为和承诺会保留，安排完成状态与统计会随之更新。")));
    const bool confirmed = co_await std::move(asking);
    // From this point on this may point to a destroyed page, so the guard is tested first and the
    // rest goes through self.
    if (!self || !confirmed) {
        co_return;
    }
    // Copied before the second wait, so the controller lives until the call is finished even if
    // the page is closed meanwhile.
    const auto controller = self->controller_;
    if (voiding) {
        auto running = controller->voidEntry(appFeatureText(self.get(), QStringLiteral("用户作废")));
        co_await std::move(running);
    } else {
        auto running = controller->restoreEntry();
        co_await std::move(running);
    }
}

QCoro::Task<> PracticeEntryDetailPage::editNote() {
    const auto self = guardOf(this);
    const PracticeEntryDetailState& state = controller_->state();
    if (!state.entry) {
        co_return;
    }
    // The note is copied before the dialog opens. The state is a reference into the controller and
    // can change while the user types, so it is not read again after the wait.
    const QString initial = state.entry->text("note").value_or(QString());
    const QString title = appFeatureText(this, QStringLiteral("本次备注"));
    const QString cancel = appFeatureText(this, QStringLiteral("取消"));
    const QString save = appFeatureText(this, QStringLiteral("保存"));
    QWidget* look = this;
    auto editing = showAppAnchoredDialog(this, [look, title, cancel, save, initial] {
        auto* field = new QPlainTextEdit(initial);
        field->setObjectName(QStringLiteral("practice-note-field"));
        // The field's height follows the font, from two lines to eight plus 30 for the frame: with
        // a line spacing of 20 it ranges from 70 to 190.
        const int line = field->fontMetrics().lineSpacing();
        field->setMinimumHeight(line * 2 + 30);
        field->setMaximumHeight(line * 8 + 30);
        auto* no = detailTextButton(cancel, QStringLiteral("practice-note-cancel"));
        auto* yes = detailTextButton(save, QStringLiteral("practice-note-save"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = field, .actions = {no, yes}, .maxWidth = 560}, look);
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        // Save reads the field at the time of the click, while cancel dismisses the dialog without
        // handing over a text.
        QObject::connect(yes, &QPushButton::clicked, dialog,
                         [dialog, field] { closeAppDialog(dialog, field->toPlainText()); });
        return dialog;
    });
    const std::optional<QVariant> edited = co_await std::move(editing);
    if (!self || !edited) {
        co_return;
    }
    const auto controller = self->controller_;
    // The text goes to the controller as typed: it is not trimmed, and a note that was emptied is
    // passed on as an empty string.
    auto running = controller->editNote(edited->toString());
    co_await std::move(running);
}

// The controller finds the candidates and calls back for a choice, so the dialog opens in the
// middle of its operation. The callback holds only a guarded pointer; if the page has gone,
// choosePracticeOccurrence receives null and answers with no choice.
QCoro::Task<> PracticeEntryDetailPage::correctOccurrence() {
    const auto controller = controller_;
    const QPointer<PracticeEntryDetailPage> page(this);
    auto running = controller->correctOccurrence([page](std::vector<PracticeOccurrence> candidates) {
        return choosePracticeOccurrence(QPointer<QWidget>(page.data()), std::move(candidates));
    });
    co_await std::move(running);
}

// Runs in three steps, each of which can outlast the page: read what the composer opens with, show
// the composer, reload. The guard is tested after the first two, since both the composer and the
// reload need the page.
QCoro::Task<> PracticeEntryDetailPage::append() {
    const auto self = guardOf(this);
    const auto controller = controller_;
    auto reading = controller->appendOpening();
    std::optional<PracticeComposerOpening> opening = co_await std::move(reading);
    // No opening means there is nothing to compose, so the composer is not shown and the page is
    // not reloaded.
    if (!self || !opening) {
        co_return;
    }
    auto composing =
        settled(showPracticeEntryComposer(self.get(), self->container_, std::move(*opening), openPracticeLearning));
    const Settled<std::optional<QString>> composed = co_await std::move(composing);
    if (!self) {
        co_return;
    }
    if (composed.error) {
        self->controller_->update([&composed](PracticeEntryDetailState& s) { s.error = composed.error; });
    }
    // The reload does not depend on the result: it follows a saved, a cancelled and a failed
    // composer alike.
    auto loading = self->controller_->load();
    co_await std::move(loading);
}

// Follows the same steps as append, but opens the composer with the entry that is still local. The
// menu offers it only while localPending holds.
QCoro::Task<> PracticeEntryDetailPage::editLocal() {
    const auto self = guardOf(this);
    const auto controller = controller_;
    auto reading = controller->localEditOpening();
    std::optional<PracticeComposerOpening> opening = co_await std::move(reading);
    if (!self || !opening) {
        co_return;
    }
    auto composing =
        settled(showPracticeEntryComposer(self.get(), self->container_, std::move(*opening), openPracticeLearning));
    const Settled<std::optional<QString>> composed = co_await std::move(composing);
    if (!self) {
        co_return;
    }
    // The error goes into the state, not straight to a label, so it is shown by the same render
    // path as the controller's own errors.
    if (composed.error) {
        self->controller_->update([&composed](PracticeEntryDetailState& s) { s.error = composed.error; });
    }
    auto loading = self->controller_->load();
    co_await std::move(loading);
}

// As with the correction, the controller reads the data and then calls back to show it; the
// guarded pointer lets showPracticeRevisions skip the dialog when the page has gone.
QCoro::Task<> PracticeEntryDetailPage::showRevisions() {
    const auto controller = controller_;
    const QPointer<PracticeEntryDetailPage> page(this);
    auto running = controller->showRevisions(
        [page](std::vector<Json> revisions) {
            return showPracticeRevisions(QPointer<QWidget>(page.data()), std::move(revisions));
        });
    co_await std::move(running);
}

// Kind is the name of the entry's list, actions or commitments. Both strings are taken by value
// and so live in the coroutine frame: the button whose handler held them can be replaced while the
// question is open.
QCoro::Task<> PracticeEntryDetailPage::detach(QString kind, QString recordId) {
    const auto self = guardOf(this);
    auto asking = confirm(appFeatureText(this, QStringLiteral("解除关联？")),
                          appFeatureText(this, QStringLiteral("普通记录仍会保留；解除最后一项会作废本次练习。")));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    const auto controller = self->controller_;
    auto running = controller->detach(kind, recordId);
    co_await std::move(running);
}

// The base class handles the event first, and its result is returned unchanged. model_ is tested
// because there are rows to reword only once the constructor has assembled the list.
bool PracticeEntryDetailPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (model_ && (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange)) {
        // Every row is worded anew in the new language or look.
        shownAppBar_.clear();
        // The rows have to be removed first. Their values hold no wording of this page, so after a
        // change of language sameAs would find them equal and the old widgets would stay.
        model_->replaceFrom(0, {});
        render();
    }
    return handled;
}

}  // namespace verdane
