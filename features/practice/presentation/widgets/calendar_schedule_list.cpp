/*
 * Sorts a calendar's slots into sets and builds a column with one group for each set that has
 * something to show. The constructor does all of this once and nothing is rebuilt later, so new
 * data needs a new widget. Taps from the strips and from the current card meet in one coroutine,
 * which examines the slot again to choose between composer and learning material; recorded rows go
 * straight to the entry opener. Slot callbacks hold a guarded pointer, because they can fire after
 * the widget is gone.
 */
#include "features/practice/presentation/widgets/calendar_schedule_list.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_schedule_strip.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A slot without a scheduled time reads as 0, so the time labels still get a number to format.
qint64 listScheduledAt(const CalendarSlot& slot) {
    return practice_json::optionalInteger(slot.json(), "scheduledAt").value_or(0);
}

}  // namespace

// Keeps a reference to the container, which must outlive this widget. The order of the blocks
// below is the order on screen: missed, upcoming, current, recorded.
CalendarScheduleList::CalendarScheduleList(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("calendar-schedule-list"));
    const auto theme = AppTheme::of(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    // Missed pages count in the compact form alone; the full form passes an empty list even when
    // the caller filled them in.
    sets_ = calendarScheduleSets(params_.calendar, params_.entries,
                                 params_.compact ? params_.missedPages : std::vector<PracticeMissedPage>{}, params_.now);
    const std::map<QString, QString> names = calendarPlanNames(params_.calendar.plans());
    // A tap may arrive after the list was deleted, so the guard is checked first. The returned
    // task is dropped on purpose: a QCoro task starts at once and runs on without its task object.
    const auto openSlot = [guard = QPointer<CalendarScheduleList>(this)](CalendarSlot slot) {
        if (guard) {
            auto opening = guard->open(std::move(slot));
            Q_UNUSED(opening);
        }
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    const QString allMissed = appInlineText(this, "查看全部待补记", "查看全部待補記", "All missed items");
    // With no pages at all this stays true, so no further page is offered before a first one has
    // arrived.
    bool lastLoaded = true;
    if (params_.compact && !params_.missedPages.empty()) {
        lastLoaded = params_.missedPages.back().last();
    }
    // Keeps the strip on screen with no slots while a page loads or after it failed; otherwise the
    // progress or retry mark would have no place to appear.
    const bool missedBusy = params_.compact && (params_.lastPageLoading || params_.lastPageFailed);
    if (!sets_.missed.empty() || missedBusy) {
        CalendarScheduleStrip::Params strip;
        strip.title = appInlineText(this, "待补记", "待補記", "Missed");
        strip.slots = sets_.missed;
        strip.now = params_.now;
        strip.planNames = names;
        strip.onOpen = openSlot;
        strip.missed = true;
        strip.headingAbove = !params_.compact;
        // After a failure the strip's callback reads the failed page again. Otherwise it asks for
        // the next page, but not once the last page is in or while a load runs. During a load it
        // stays empty, so scrolling cannot start a second one.
        if (params_.compact) {
            strip.loading = params_.lastPageLoading;
            strip.failed = params_.lastPageFailed;
            if (params_.lastPageFailed) {
                strip.loadMore = params_.retryMissed;
            } else if (!lastLoaded && !params_.lastPageLoading) {
                strip.loadMore = params_.moreMissed;
            }
        } else if (params_.openMissed) {
            // Made without a parent: the strip's heading row adopts it. That row exists just when
            // the heading is above, which holds here because this branch belongs to the full form.
            auto* button = new QPushButton(
                verdaneGlyphIcon(calendar_glyph::history, AppTheme::of(this)->scheme.primary, 18), allMissed);
            button->setIconSize(QSize(18, 18));
            button->setObjectName(QStringLiteral("calendar-open-missed"));
            button->setFlat(true);
            connect(button, &QPushButton::clicked, this, [open = params_.openMissed] { open(); });
            strip.action = button;
        }
        layout->addWidget(new CalendarScheduleStrip(std::move(strip), this));
    } else if (!params_.compact && params_.openMissed) {
        // With no missed slots there is no strip to carry the button, so a tile keeps the page of
        // all missed items reachable.
        layout->addWidget(new CalendarNavigationTile(
            {.glyph = calendar_glyph::history, .title = allMissed, .onTap = params_.openMissed}, this));
    }
    if (!sets_.upcoming.empty()) {
        CalendarScheduleStrip::Params strip;
        strip.title = appInlineText(this, "接下来", "接下來", "Up next");
        strip.slots = sets_.upcoming;
        strip.now = params_.now;
        strip.planNames = names;
        strip.onOpen = openSlot;
        strip.headingAbove = !params_.compact;
        layout->addWidget(new CalendarScheduleStrip(std::move(strip), this));
    }
    if (sets_.current) {
        // A copy, since the tap callback below keeps the slot for as long as the card lives.
        const CalendarSlot current = *sets_.current;
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(calendarGlyph(calendar_glyph::editNote, theme->scheme.primary, 24), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        // A plan that is not in the names leaves the title ending in its separator.
        const auto plan = names.find(current.planId().value_or(QString()));
        auto* first = new QLabel(calendarItemText(texts, current) + QStringLiteral(" · ") +
                                 (plan != names.end() ? plan->second : QString()));
        first->setObjectName(QStringLiteral("calendar-current-title"));
        setAppTextStyle(first, AppTextStyle::titleSmall);
        auto* second = new QLabel(practiceScheduledTime(texts, listScheduledAt(current), params_.now));
        setAppTextStyle(second, AppTextStyle::bodySmall);
        lines->addWidget(first);
        lines->addWidget(second);
        row->addLayout(lines, 1);
        std::function<void()> tap;
        // The strips use the same test for their cards. A slot that can neither be recorded nor
        // has learning material leaves the callback empty.
        if (current.canRecord(params_.now) || current.hasLearning()) {
            tap = [openSlot, current] { openSlot(current); };
        }
        auto* card = new PracticeCardSurface(
            body, {.tint = theme->scheme.primary, .emphasis = true, .onTap = tap, .padding = {16, 16, 16, 16}}, this);
        card->setObjectName(QStringLiteral("calendar-current-card"));
        layout->addWidget(card);
    }
    // The compact form leaves recorded slots out, and an empty set draws no heading.
    if (!params_.compact && !sets_.recorded.empty()) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // The whole heading row opens and closes the list; its end shows which way it goes.
        auto* toggle = new QPushButton;
        toggle->setObjectName(QStringLiteral("calendar-recorded-toggle"));
        toggle->setCheckable(true);
        toggle->setFlat(true);
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setAccessibleName(appInlineText(this, "已记录", "已紀錄", "Recorded"));
        // The button has no text of its own and its size hint does not count the labels laid out
        // inside it, so the size policy and the minimum height give the row its size.
        toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        toggle->setMinimumHeight(48);
        auto* heading = new QHBoxLayout(toggle);
        heading->setContentsMargins(4, 0, 4, 0);
        auto* headingText = new QLabel(toggle->accessibleName());
        setAppTextStyle(headingText, AppTextStyle::titleSmall);
        auto* arrow = new QLabel;
        arrow->setObjectName(QStringLiteral("calendar-recorded-arrow"));
        const QColor arrowColour = theme->scheme.onSurfaceVariant;
        const auto pointArrow = [arrow, arrowColour](bool open) {
            arrow->setPixmap(verdaneGlyphIcon(open ? calendar_glyph::expandLess : calendar_glyph::expandMore, arrowColour, 24)
                                 .pixmap(24, 24));
        };
        // The arrow, the unchecked button and the hidden rows must start in agreement, because
        // toggled fires on later changes only.
        pointArrow(false);
        // Lets presses on the words or the arrow reach the button beneath them.
        for (QLabel* part : {headingText, arrow}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        heading->addWidget(headingText, 1);
        heading->addWidget(arrow);
        // The arrow is also the connection's context, so the raw pointer in the callback is not
        // used after the arrow is deleted.
        connect(toggle, &QPushButton::toggled, arrow, pointArrow);
        column->addWidget(toggle);
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("calendar-recorded-rows"));
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        for (const CalendarSlot& slot : sets_.recorded) {
            const QString title = slot.itemName().value_or(calendarItemText(texts, slot));
            std::function<void()> tap;
            // Without an entry id the row has no tap. With one, both the guard and the opener are
            // checked at the time of the tap, not here.
            if (const std::optional<QString> entryId = slot.entryId()) {
                tap = [guard = QPointer<CalendarScheduleList>(this), entryId = *entryId] {
                    if (guard && guard->params_.openers.openEntry) {
                        auto opening = guard->params_.openers.openEntry(guard, entryId);
                        Q_UNUSED(opening);
                    }
                };
            }
            auto* tile = new CalendarNavigationTile(
                {.glyph = calendar_glyph::check,
                 .title = title,
                 .subtitle = practiceTime(texts, listScheduledAt(slot)),
                 .onTap = tap,
                 .compact = true}, this);
            tile->setObjectName(QStringLiteral("calendar-recorded-") + slot.id());
            rowsLayout->addWidget(tile);
        }
        // An explicit hide survives the parent being shown, so the rows stay closed until the
        // first toggle.
        rows->hide();
        column->addWidget(rows);
        connect(toggle, &QPushButton::toggled, rows, &QWidget::setVisible);
        layout->addWidget(new PracticeCardSurface(body, {.padding = {12, 8, 12, 8}}, this));
    }
}

// The slot is taken by value because the coroutine suspends and the caller's copy may be gone when
// it resumes. Being recordable comes first: a slot that also has learning material opens the
// composer.
QCoro::Task<> CalendarScheduleList::open(CalendarSlot slot) {
    // Taken before any wait: after one, this may be deleted and container_ could no longer be read
    // through it.
    ProviderContainer& container = container_;
    if (slot.canRecord(params_.now)) {
        std::optional<PracticePlan> plan;
        // The plan is copied out of the calendar for the composer. There is no early exit, so with
        // two plans of the same id the later one is used.
        for (const PracticePlan& each : params_.calendar.plans()) {
            if (slot.planId() == each.id()) {
                plan = each;
            }
        }
        // A recordable slot whose plan is not in the calendar opens nothing, not even its learning
        // material, and the calendar is not read again.
        if (!plan) {
            co_return;
        }
        PracticeComposerOpening opening;
        opening.type = plan->type();
        opening.plan = plan;
        opening.occurrence = slot.occurrence();
        auto composing = showPracticeEntryComposer(this, container, std::move(opening), params_.openers.openLearning);
        co_await std::move(composing);
        // The list may be gone (the page rebuilt it); the calendar is read again all the same.
        container.invalidate(practiceRemoteCalendarProvider);
        co_return;
    }
    // Without an opener the tap does nothing. No member is used after this wait, so the list may
    // be deleted meanwhile.
    if (params_.openers.openLearning) {
        auto learning = params_.openers.openLearning(this, slot.itemVersionId(), slot.seedId());
        co_await std::move(learning);
    }
}

// The list is returned without a parent, so the caller must place it in a layout or give it one.
// It holds what the providers had at this moment and does not follow later changes.
CalendarScheduleList* practiceCalendarScheduleList(ProviderContainer& container, const PracticeCalendar& calendar,
                                                   PracticePageOpeners openers) {
    CalendarScheduleList::Params params;
    params.calendar = calendar;
    // Entries that are not loaded yet leave the list empty, and the schedule is then built from
    // the calendar alone.
    if (const auto* entries = container.read(practiceEntriesProvider)->state().valueOrNull()) {
        params.entries = practiceEntries(*entries);
    }
    // The provider holds a clock function. It is called once, so grouping, labels and taps all
    // judge the slots by the same moment.
    params.now = (*container.read(practiceClockProvider))();
    params.openers = std::move(openers);
    return new CalendarScheduleList(container, std::move(params));
}

}  // namespace verdane
