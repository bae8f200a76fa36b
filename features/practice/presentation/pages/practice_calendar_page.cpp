/*
 * Builds the calendar page out of the controller's state and turns its taps into pushed pages,
 * dialogs and controller actions. A state change, a section switch or a callback from the frame
 * ends in render(), which makes a new app bar and refills the body with error line, tabs and the
 * chosen section. Widgets are thus short-lived: their handlers keep copies of the plan,
 * configuration or calendar they were built for, and what must survive a rebuild lives in the
 * controller or in members such as sectionIndex_. Actions are coroutines that may outlast the
 * page, so they check a QPointer after waiting before they touch it.
 */
#include "features/practice/presentation/pages/practice_calendar_page.h"

#include "core/localization/app_inline_text.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/practice/application/practice_calendar_page_controller.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/pages/calendar_missed_page.h"
#include "features/practice/presentation/pages/calendar_statistics_page.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "features/practice/presentation/pages/practice_calendar_page_dialogs.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/calendar_column_grid.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_failure_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A task that finishes at once, for refresh callbacks that must return a task even when the page
// they guard is gone.
QCoro::Task<> calendarPageNothing() { co_return; }

// Turns a missing field into an empty string, so callers can put it straight into titles and
// object names but cannot tell missing from empty.
QString calendarConfigurationText(const PracticeConfiguration& configuration, const char* key) {
    return configuration.text(key).value_or(QString());
}

// The label has no parent here; the layout it is added to gives it one. With a null key the object
// name stays unset.
QLabel* calendarPageText(const QString& text, AppTextStyle style, const char* key = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setAppTextStyle(label, style);
    if (key) {
        label->setObjectName(QString::fromLatin1(key));
    }
    return label;
}

// The context widget only lends its theme and does not become the parent, so whoever receives the
// button has to place it.
QToolButton* calendarIconButton(const QWidget* context, char32_t glyph, const QString& tooltip, const char* key) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setAutoRaise(true);
    // The colour is fixed when the icon is made. A changed theme shows once render() has built a
    // new button.
    button->setIcon(verdaneGlyphIcon(glyph, AppTheme::of(context)->scheme.onSurface, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    return button;
}

}  // namespace

// The order matters: frame_ and body_ must be set before render() runs, because it clears the
// frame and adds to body_ without checking either.
PracticeCalendarPage::PracticeCalendarPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container),
      controller_(std::make_shared<PracticeCalendarPageController>(container)) {
    setObjectName(QStringLiteral("practice-calendar-page"));
    frame_ = new CalendarPageFrame(980, [this] { render(); });
    body_ = frame_->body();
    // The callback holds a QPointer instead of a bare this, so a pull that arrives after the
    // page's destruction gets the empty task and not a call on a dead object.
    new AppPullToRefresh(frame_->scroll(), [guard = QPointer<PracticeCalendarPage>(this)] {
        return guard ? guard->refresh() : calendarPageNothing();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // The state passed in is ignored, as render() reads it again from the controller. One change
    // of state therefore rebuilds the bar and the whole body.
    controller_->listen(this, [this](const PracticeCalendarPageState&) { render(); });
    // Having the page as context object ends this connection with the page; qGuiApp lives longer.
    // Just ApplicationActive counts as foreground, so an inactive, hidden or suspended application
    // all pass false.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        controller_->setForeground(state == Qt::ApplicationActive);
    });
    // Fills the page from the state as it stands, without waiting for a change to reach the
    // listener.
    render();
}

// Disposes explicitly instead of relying on the shared pointer: cancelPlan() and refresh() hold
// their own copies while they wait, so the controller object can live on after the page.
PracticeCalendarPage::~PracticeCalendarPage() { controller_->dispose(); }

// Paired with hideEvent(), so the controller's timer runs while the page is shown. Qt can also
// send these events when a window is minimised and restored, so the pair may run many times in one
// page's life.
void PracticeCalendarPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controller_->startTimer();
}

void PracticeCalendarPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    controller_->stopTimer();
}

// Index 0 is the plans and any other value the schedule. Since this clears the body, widgets
// inside the body must call it queued and not from within their own handler.
void PracticeCalendarPage::selectSection(int index) {
    sectionIndex_ = index;
    render();
}

// Makes the actions anew on each call and hands them to the frame. It also records which layout
// the bar was built for, which resizeEvent() compares against.
void PracticeCalendarPage::renderAppBar() {
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "ziz", "duz", "Var-iruzu Rido");
    auto* reminders = calendarIconButton(this, calendar_glyph::notifications,
                                         appInlineText(this, "提醒设置", "提醒設定", "Reminders"),
                                         "calendar-open-reminders");
    connect(reminders, &QToolButton::clicked, this, [this] {
        // QCoro tasks start at once and keep running when their handle is dropped, so a click
        // handler can start one and return without waiting for the page to close.
        auto opening = pushAppPage(this, container_.read(practicePageLinksProvider)->reminderSettings(container_));
        Q_UNUSED(opening);
    });
    auto* statistics = calendarIconButton(this, calendar_glyph::insights,
                                          appInlineText(this, "统计", "統計", "Statistics"),
                                          "calendar-open-statistics");
    connect(statistics, &QToolButton::clicked, this, [this] {
        auto opening = pushAppPage(this, new PracticeCalendarStatisticsPage(container_));
        Q_UNUSED(opening);
    });
    bar.actions = {reminders, statistics};
    // The bar's leading slot keeps only the way back: the page's own refresh is its last action, offered
    // where there is room for it (narrow windows pull the list down instead) and held while an action runs.
    barExpanded_ = AppAdaptiveLayout::isDesktopExpanded(this);
    if (barExpanded_) {
        auto* refresh = new DesktopRefreshButton(
            [guard = QPointer<PracticeCalendarPage>(this)] { return guard ? guard->refresh() : calendarPageNothing(); },
            appInlineText(this, "刷新", "重新整理", "Refresh"));
        refresh->setObjectName(QStringLiteral("calendar-refresh"));
        // The button does not follow the busy flag by itself. It is right because a state change
        // runs render(), which replaces it.
        refresh->setEnabled(!controller_->state().busy);
        bar.actions.push_back(refresh);
    }
    frame_->setAppBar(std::move(bar));
}

void PracticeCalendarPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds just when the width crosses into or out of the expanded layout. Without the
    // comparison, dragging the window edge would recreate the buttons at each step. The body is
    // left alone.
    if (AppAdaptiveLayout::isDesktopExpanded(this) != barExpanded_) {
        renderAppBar();
    }
}

// Rebuilds everything in display order: bar, error, notice of an unsupported service, tabs, card
// for running old plans, section. Anything a widget held itself, such as an opened group, is lost
// here; the chosen tab survives in sectionIndex_.
void PracticeCalendarPage::render() {
    renderAppBar();
    frame_->clearBody();
    const PracticeCalendarPageState& state = controller_->state();
    const auto theme = AppTheme::of(this);
    std::exception_ptr shownError = state.error;
    // state.error goes first. A calendarError is shown only while there is no calendar at all: if
    // one is already on the page and calendarError is set, the page keeps showing the calendar
    // without the line.
    if (!shownError && !state.calendar) {
        shownError = state.calendarError;
    }
    if (shownError) {
        auto* line = calendarPageText(practiceCalendarFailureText(this, shownError), AppTextStyle::bodyMedium,
                                      "calendar-error");
        line->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
        body_->addWidget(line);
    }
    // A calendar can be present and still not available. The page then adds this notice and goes
    // on to build the sections, where the buttons that add to the calendar check available() for
    // themselves.
    if (state.calendar && !state.calendar->available()) {
        body_->addWidget(calendarPageText(
            appInlineText(this, "此服务尚未支持新版ziz，旧计划可继续使用。", "此服務尚未支援新版duz，舊計劃可繼續使用。",
                          "This server does not support the new journal yet. Existing plans remain available."),
            AppTextStyle::bodyMedium, "calendar-unavailable"));
    }
    body_->addWidget(new CalendarSectionTabs(
        {appInlineText(this, "践行计划", "踐行計劃", "Plans"), appInlineText(this, "时间安排", "時間安排", "Time schedule")},
        sectionIndex_, [this](int index) { QMetaObject::invokeMethod(this, [this, index] { selectSection(index); }, Qt::QueuedConnection); },
        QStringLiteral("calendar-tab"), frame_->bodyWidget()));
    // Depends on the old plans alone, so the card stands above both sections, whichever tab is
    // chosen.
    if (state.calendar && !state.calendar->legacyActivePlanIds().isEmpty()) {
        auto* card = new QWidget(frame_->bodyWidget());
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(calendarPageText(appInlineText(this, "旧计划仍在进行", "舊計劃仍在進行",
                                                         "An existing plan is still running"),
                                           AppTextStyle::titleMedium));
        column->addWidget(calendarPageText(
            appInlineText(this, "先完成当前轮次或结束旧计划，再启用新时间表。原记录和待补记不会删除。",
                          "先完成目前輪次或結束舊計劃，再啟用新時間表。原紀錄和待補記不會刪除。",
                          "Finish the current round or end the old plan before enabling the new schedule. Existing "
                          "records and missed items are retained."),
            AppTextStyle::bodyMedium));
        column->addWidget(legacyButtons());
        auto* surface = new PracticeCardSurface(card, {});
        surface->setObjectName(QStringLiteral("calendar-legacy-card"));
        body_->addWidget(surface);
    }
    // Until a calendar is there, the body ends after the tabs and neither section is built; both
    // take the calendar by reference and need a real one.
    if (state.calendar) {
        body_->addWidget(sectionIndex_ == 0 ? planSection(*state.calendar) : scheduleSection(*state.calendar));
    }
    // Takes up the spare height, so that short content stays at the top instead of spreading out.
    body_->addStretch(1);
}

// Used by the card for running old plans and again at the foot of the plan section. With both on
// the page the object names below occur twice, so a lookup by name has to start from the right
// parent.
QWidget* PracticeCalendarPage::legacyButtons() {
    auto* row = new QWidget(frame_->bodyWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // May capture by reference because it is called only inside this method. The click handler
    // within it outlives the call and so copies the type.
    const auto addButton = [&](const QString& text, const char* key, PracticeType type) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(key));
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, type] {
            auto opening = pushAppPage(this, container_.read(practicePageLinksProvider)->hub(container_, type, true));
            Q_UNUSED(opening);
        });
        layout->addWidget(button);
    };
    addButton(appInlineText(this, "旧ziz记录", "舊duz紀錄", "Previous journal"), "calendar-legacy-standard",
              PracticeType::standard);
    addButton(appInlineText(this, "旧版ziz自定义计划", "舊版duz自訂計劃", "Legacy custom plans"),
              "calendar-legacy-custom", PracticeType::custom);
    layout->addStretch(1);
    return row;
}

// Three cases follow from enabled() and an existing definition. Either one gives the edit tile;
// neither gives the introduction; a definition without enabled() gives the edit tile plus the note
// that nothing is scheduled.
QWidget* PracticeCalendarPage::scheduleSection(const PracticeCalendar& calendar) {
    const bool busy = controller_->state().busy;
    auto* section = new QWidget(frame_->bodyWidget());
    section->setObjectName(QStringLiteral("calendar-schedule-section"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const bool defined = calendar.definition().has_value();
    // Copies the calendar, since the reference belongs to this build while the tap comes later.
    // The editor therefore starts from the calendar the user was looking at.
    const auto editTap = [this, calendar] {
        auto editing = edit(calendar);
        Q_UNUSED(editing);
    };
    // Also true when a definition exists but nothing is enabled, as the editor is the place where
    // a plan is switched on again.
    if (calendar.enabled() || defined) {
        auto* tile = new CalendarNavigationTile(
            {.glyph = calendar_glyph::editCalendar,
             .title = appInlineText(this, "编辑每周时间安排", "編輯每週時間安排", "Edit weekly schedule"),
             .onTap = busy ? std::function<void()>() : std::function<void()>(editTap)}, section);
        tile->setObjectName(QStringLiteral("calendar-edit-schedule"));
        column->addWidget(tile);
    }
    if (!calendar.enabled() && !defined) {
        column->addWidget(calendarPageText(appInlineText(this, "先选择践行内容，再安排时间", "先選擇踐行內容，再安排時間",
                                                         "Choose your plans, then arrange their times"),
                                           AppTextStyle::titleMedium));
        column->addWidget(calendarPageText(appInlineText(this, "每个时间槽只安排一个项目；可交替使用多个计划。",
                                                         "每個時間槽只安排一個項目；可交替使用多個計劃。",
                                                         "One item per time slot. Multiple plans can alternate."),
                                           AppTextStyle::bodyMedium));
        // Decides the label only. The click looks at the plans again, so the two can differ if the
        // state has moved on in between.
        const bool hasPlans = !calendar.activePlans().empty();
        auto* button = new QPushButton(verdaneGlyphIcon(calendar_glyph::add, AppTheme::of(this)->scheme.onPrimary),
                                       hasPlans ? appInlineText(this, "安排时间", "安排時間", "Arrange times")
                                                : appInlineText(this, "选择计划", "選擇計劃", "Choose plans"));
        button->setObjectName(QStringLiteral("calendar-introduction-button"));
        button->setProperty("buttonRole", QStringLiteral("filled"));
        button->setDefault(true);
        practiceActionButtonStyle(this).applyTo(button);
        button->setEnabled(!busy && calendar.available());
        connect(button, &QPushButton::clicked, this, [this] {
            // Reads the calendar at the time of the click and keeps a copy, so that neither an
            // outdated calendar nor one replaced while editing is passed on. With no calendar or
            // no active plan it leads to the plans instead.
            const std::optional<PracticeCalendar> current = controller_->state().calendar;
            if (current && !current->activePlans().empty()) {
                auto editing = edit(*current);
                Q_UNUSED(editing);
            } else {
                // Queued for the same reason as the tabs: the button sits in the body that
                // selectSection() clears.
                QMetaObject::invokeMethod(this, [this] { selectSection(0); }, Qt::QueuedConnection);
            }
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    } else if (!calendar.enabled()) {
        column->addWidget(calendarPageText(appInlineText(this, "当前没有计划参与排程", "目前沒有計畫參與排程",
                                                         "No plans are currently scheduled"),
                                           AppTextStyle::titleMedium, "calendar-switched-off"));
        column->addWidget(calendarPageText(
            appInlineText(this, "时间表和已有记录均已保留，可在每周时间安排中重新启用计划。",
                          "時間表和既有紀錄均已保留，可在每週時間安排中重新啟用計畫。",
                          "Your time slots and existing records are kept. Enable a plan again in the weekly schedule."),
            AppTextStyle::bodyMedium));
    }
    // The slots count on their own. With nothing enabled and no definition but slots present, the
    // list appears below the introduction; with no slots either, the introduction stands alone.
    if (calendar.enabled() || defined || !calendar.slots().empty()) {
        CalendarScheduleList::Params list;
        list.calendar = calendar;
        list.entries = controller_->state().entries;
        // The provider gives a callable clock, hence the second call. The whole list gets one
        // point in time, taken at this build, and a newer one at the next render().
        list.now = (*container_.read(practiceClockProvider))();
        list.openers = practicePageOpeners(container_);
        list.openMissed = [this, calendar] {
            auto opening = pushAppPage(this, new PracticeCalendarMissedPage(container_, calendar));
            Q_UNUSED(opening);
        };
        column->addWidget(new CalendarScheduleList(container_, std::move(list), section));
    }
    return section;
}

// Its tiles lead to add(), createContent() and import(). They are built with the busy flag of this
// moment and replaced at the next render().
QWidget* PracticeCalendarPage::addGrid(const PracticeCalendar& calendar) {
    const bool busy = controller_->state().busy;
    auto* grid = new QWidget(frame_->bodyWidget());
    grid->setObjectName(QStringLiteral("calendar-add-grid"));
    auto* layout = new CalendarColumnGrid(
        [this](int width) {
            // The width limits grow with the real body font, measured against 14 pixels. At 14 the
            // steps are 680 for four columns and 340 for two; at 21 the scale is 1.5 and they
            // become 1020 and 510, so a width of 700 drops from four columns to two and larger
            // text keeps its room.
            const double scale = QFontInfo(appTextFont(this, AppTextStyle::bodyMedium)).pixelSize() / 14.0;
            return width >= 680 * scale ? 4 : width >= 340 * scale ? 2 : 1;
        },
        8, grid);
    // A tile that is not enabled loses its action as well as its enabled state. The action is
    // taken by value and moved into the tile, so it does not depend on this call's variables.
    const auto tile = [&](char32_t glyph, const QString& title, const char* key, bool enabled,
                          std::function<void()> tap) {
        auto* widget = new CalendarNavigationTile(
            {.glyph = glyph, .title = title, .onTap = enabled ? std::move(tap) : std::function<void()>(), .compact = true}, grid);
        widget->setObjectName(QString::fromLatin1(key));
        widget->setMinimumHeight(56);
        widget->setEnabled(enabled);
        layout->addWidget(widget);
    };
    // Needs an available calendar because it adds a plan. The other three tiles deal with content
    // and ask only that no action is running.
    tile(calendar_glyph::spa, appInlineText(this, "添加十大好种子", "新增十大好種子", "Add ten good seeds"),
         "calendar-add-seeds", !busy && calendar.available(), [this] {
             auto adding = add(appInlineText(this, "十大好种子", "十大好種子", "Ten good seeds"), std::nullopt);
             Q_UNUSED(adding);
         });
    tile(calendar_glyph::add, appInlineText(this, "自定义内容", "自訂內容", "Custom content"), "calendar-add-custom",
         !busy, [this] {
             auto creating = createContent();
             Q_UNUSED(creating);
         });
    tile(calendar_glyph::fileOpen, appInlineText(this, "导入 JSON", "匯入 JSON", "Import JSON"), "calendar-import-file",
         !busy, [this] {
             // The flag chooses the source: false for a file, true for a web address.
             auto importing = import(false);
             Q_UNUSED(importing);
         });
    tile(calendar_glyph::link, appInlineText(this, "从网址导入", "從網址匯入", "Import from URL"), "calendar-import-url",
         !busy, [this] {
             auto importing = import(true);
             Q_UNUSED(importing);
         });
    return grid;
}

// Lists active plans, ways to add, usable content, archived content and ended plans, in that
// order. The last three groups disappear when empty, while the heading for active plans stays.
// Handlers copy the plan or configuration of their row, because the loop's references do not last
// until a click.
QWidget* PracticeCalendarPage::planSection(const PracticeCalendar& calendar) {
    const PracticeCalendarPageState& state = controller_->state();
    const bool busy = state.busy;
    const auto theme = AppTheme::of(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* section = new QWidget(frame_->bodyWidget());
    section->setObjectName(QStringLiteral("calendar-plan-section"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* intro = calendarPageText(appInlineText(this, "计划只包含项目内容和顺序，时间在「时间安排」中统一设置。",
                                                 "計劃只包含項目內容和順序，時間在「時間安排」中統一設定。",
                                                 "Plans contain content and order only. Manage all times in Schedule."),
                                   AppTextStyle::bodyMedium);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
    column->addWidget(intro);
    column->addWidget(calendarPageText(appInlineText(this, "参与排程的计划", "參與排程的計劃", "Plans in this schedule"),
                                       AppTextStyle::titleMedium));
    for (const PracticePlan& plan : calendar.activePlans()) {
        const bool standard = plan.type() == PracticeType::standard;
        auto* trailing = new QWidget;
        auto* buttons = new QHBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* schedule = new QPushButton(appInlineText(this, "时间安排", "時間安排", "Time schedule"));
        schedule->setFlat(true);
        schedule->setEnabled(!busy);
        // Opens the editor on the whole calendar, just as tapping the row does. The plan of this
        // row is not passed along.
        connect(schedule, &QPushButton::clicked, this, [this, calendar] {
            auto editing = edit(calendar);
            Q_UNUSED(editing);
        });
        auto* end = new QPushButton(appInlineText(this, "终止计划", "終止計畫", "End plan"));
        // The plan's id keeps the names of the rows apart, so that one button can be found among
        // several.
        end->setObjectName(QStringLiteral("calendar-end-") + plan.id());
        end->setFlat(true);
        end->setEnabled(!busy);
        connect(end, &QPushButton::clicked, this, [this, plan] {
            auto cancelling = cancelPlan(plan);
            Q_UNUSED(cancelling);
        });
        buttons->addWidget(schedule);
        buttons->addWidget(end);
        auto* tile = new CalendarNavigationTile(
            {.glyph = standard ? calendar_glyph::spa : calendar_glyph::listNumbered,
             .title = calendarPlanName(plan),
             .subtitle = standard ? appInlineText(this, "十大好种子 · 内置内容", "十大好種子 · 內建內容",
                                                  "Ten good seeds · Built-in")
                                  : appInlineText(this, "自定义内容计划", "自訂內容計劃", "Custom content plan"),
             .onTap = busy ? std::function<void()>()
                           : std::function<void()>([this, calendar] {
                                 auto editing = edit(calendar);
                                 Q_UNUSED(editing);
                             }),
             .trailing = trailing}, section);
        tile->setObjectName(QStringLiteral("calendar-plan-") + plan.id());
        column->addWidget(tile);
    }
    column->addWidget(calendarPageText(appInlineText(this, "添加计划", "新增計劃", "Add plan"), AppTextStyle::titleMedium));
    column->addWidget(addGrid(calendar));

    // Each configuration is copied into exactly one of the two lists, and both keep the order of
    // the state.
    std::vector<PracticeConfiguration> available, archived;
    for (const PracticeConfiguration& configuration : state.configurations) {
        (configuration.archived() ? archived : available).push_back(configuration);
    }
    if (!available.empty()) {
        column->addWidget(calendarPageText(appInlineText(this, "可用的内容配置", "可用的內容設定", "Available content"),
                                           AppTextStyle::titleMedium));
        for (const PracticeConfiguration& configuration : available) {
            const QString id = calendarConfigurationText(configuration, "configurationId");
            auto* trailing = new QWidget;
            auto* buttons = new QHBoxLayout(trailing);
            buttons->setContentsMargins(0, 0, 0, 0);
            auto* remove = calendarIconButton(this, calendar_glyph::trash, calendarManagementText(texts, "delete"),
                                              "calendar-delete-content");
            // Replaces the general name given a few lines up with one that carries the id, since
            // there is a button for each configuration.
            remove->setObjectName(QStringLiteral("calendar-delete-content-") + id);
            remove->setEnabled(!busy);
            connect(remove, &QToolButton::clicked, this, [this, configuration] {
                auto removing = removeContent(configuration);
                Q_UNUSED(removing);
            });
            auto* order = new QPushButton(verdaneGlyphIcon(calendar_glyph::sort, theme->scheme.primary),
                                          appInlineText(this, "设置顺序并添加", "設定順序並新增", "Set order and add"));
            order->setObjectName(QStringLiteral("calendar-order-content-") + id);
            order->setFlat(true);
            // Adding needs an available calendar, whereas deleting or editing the content is
            // possible without one.
            order->setEnabled(!busy && calendar.available());
            connect(order, &QPushButton::clicked, this, [this, configuration] {
                // Passes the version that was current when the row was built. The built-in seeds
                // pass std::nullopt here instead, as they have no configuration.
                auto adding = add(calendarConfigurationText(configuration, "name"),
                                  calendarConfigurationText(configuration, "currentVersionId"));
                Q_UNUSED(adding);
            });
            buttons->addWidget(remove);
            buttons->addWidget(order);
            auto* tile = new CalendarNavigationTile(
                {.glyph = calendar_glyph::libraryBooks,
                 .title = calendarConfigurationText(configuration, "name"),
                 .onTap = busy ? std::function<void()>()
                               : std::function<void()>([this, configuration] {
                                     auto editing = editContent(configuration);
                                     Q_UNUSED(editing);
                                 }),
                 .trailing = trailing}, section);
            tile->setObjectName(QStringLiteral("calendar-content-") + id);
            column->addWidget(tile);
        }
    }
    // Adds a toggle and a group of rows that starts closed. Since render() builds the section
    // anew, an opened group closes again with the next change of state.
    const auto expander = [&](const QString& title, const char* key, const std::function<void(QVBoxLayout*)>& fill) {
        auto* toggle = new QToolButton;
        toggle->setObjectName(QString::fromLatin1(key));
        toggle->setText(title);
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        auto* rows = new QWidget;
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        // Runs at once, before this call returns, which is why the fill functions may capture
        // local variables by reference. The click handlers they create must still copy.
        fill(rowsLayout);
        rows->hide();
        // With the rows as context object the connection ends as soon as they are destroyed, even
        // if the toggle is still there.
        connect(toggle, &QToolButton::toggled, rows, &QWidget::setVisible);
        column->addWidget(toggle, 0, Qt::AlignLeft);
        column->addWidget(rows);
    };
    if (!archived.empty()) {
        expander(calendarManagementText(texts, "archived"), "calendar-archived-toggle", [&](QVBoxLayout* rows) {
            for (const PracticeConfiguration& configuration : archived) {
                const QString id = calendarConfigurationText(configuration, "configurationId");
                auto* restore = new QPushButton(calendarManagementText(texts, "restore"));
                restore->setObjectName(QStringLiteral("calendar-restore-content-") + id);
                restore->setFlat(true);
                restore->setEnabled(!busy);
                connect(restore, &QPushButton::clicked, this, [this, configuration] {
                    auto restoring = restoreContent(configuration);
                    Q_UNUSED(restoring);
                });
                // Built with the section as parent, but the layout moves the tile under the rows
                // widget. That is what makes it hide and show together with the group.
                rows->addWidget(new CalendarNavigationTile(
                    {.glyph = calendar_glyph::archive,
                     .title = calendarConfigurationText(configuration, "name"),
                     .onTap = busy ? std::function<void()>()
                                   : std::function<void()>([this, configuration] {
                                         auto editing = editContent(configuration);
                                         Q_UNUSED(editing);
                                     }),
                     .trailing = restore}, section));
            }
        });
    }
    std::vector<PracticePlan> ended;
    for (const PracticePlan& plan : calendar.plans()) {
        // Takes in whatever is not active, however it ended; the subtitle below tells the cases
        // apart.
        if (!plan.active()) {
            ended.push_back(plan);
        }
    }
    if (!ended.empty()) {
        expander(appInlineText(this, "已终止的计划", "已終止的計畫", "Ended plans"), "calendar-ended-toggle",
                 [&](QVBoxLayout* rows) {
                     for (const PracticePlan& plan : ended) {
                         // A plan that ran to its end is not a canceled one.
                         const bool completed = plan.status() == QLatin1String("COMPLETED");
                         auto* tile = new CalendarNavigationTile(
                             {.glyph = calendar_glyph::history,
                              .title = calendarPlanName(plan),
                              .subtitle = completed ? appInlineText(this, "已完成", "已完成", "Completed")
                                                    : appInlineText(this, "已取消", "已取消", "Canceled"),
                              .onTap = [this, plan] {
                                  // Not tied to the busy flag, unlike the taps on the rows above:
                                  // it opens the achievements of this plan and starts no
                                  // controller action.
                                  auto opening = pushAppPage(
                                      this, container_.read(practicePageLinksProvider)
                                                ->achievements(container_, plan.type(), plan.id()));
                                  Q_UNUSED(opening);
                              }}, section);
                         tile->setObjectName(QStringLiteral("calendar-ended-") + plan.id());
                         rows->addWidget(tile);
                     }
                 });
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // Present whether or not an old plan is running, so the earlier records stay within reach
    // after the card at the top has gone.
    column->addWidget(legacyButtons());
    return section;
}

// Takes the calendar by value because a coroutine keeps its parameters across the wait, while a
// reference could point into a handler that render() has since destroyed.
QCoro::Task<> PracticeCalendarPage::edit(PracticeCalendar calendar) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    auto editing = pushAppPage(this, new PracticeCalendarEditor(container_, calendar));
    co_await std::move(editing);
    // The page may have been destroyed while the editor was open. If it is still there, the
    // controller is told of a change in any case, because the editor's outcome is not looked at
    // here.
    if (self) {
        controller_->calendarChanged();
    }
}

// Takes the plan by value, since the row it came from may be rebuilt while the question is open.
// Nothing happens unless the user confirms and the page still exists.
QCoro::Task<> PracticeCalendarPage::cancelPlan(PracticePlan plan) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    auto asking = confirmCalendarPlanEnd(this, calendarPlanName(plan));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // From here on the page may go away during the wait. The local copy keeps the controller alive
    // for the running action, and no member is touched afterwards.
    const auto controller = controller_;
    // The inner function also copies the controller and the plan, so it can be called later
    // without relying on the page. The result is not read here.
    auto running = controller->run([controller, plan] { return controller->cancelPlan(plan); });
    co_await std::move(running);
}

// Shared by the pull gesture and the desktop button. It holds its own copy of the controller for
// the wait and checks the page again before giving feedback.
QCoro::Task<> PracticeCalendarPage::refresh() {
    const auto self = QPointer<PracticeCalendarPage>(this);
    const auto controller = controller_;
    std::vector<QCoro::Task<bool>> steps;
    // The task starts running as it is created. The collector takes a list of steps, and this page
    // has one; a second source would be pushed here to count towards the same outcome.
    steps.push_back(controller->refresh());
    auto collecting = collectRefreshOutcome(std::move(steps));
    const RefreshOutcome outcome = co_await std::move(collecting);
    // The feedback needs a living widget, so a refresh that ends after the page has closed
    // finishes silently.
    if (self) {
        showRefreshFeedback(this, outcome);
    }
}

// Finishes when the task of pushAppPage() does, so a caller can wait for it. Both references are
// used before the wait and not after it.
QCoro::Task<> openPracticeCalendarPage(QWidget* context, ProviderContainer& container) {
    auto opening = pushAppPage(context, new PracticeCalendarPage(container));
    co_await std::move(opening);
}

}  // namespace verdane
