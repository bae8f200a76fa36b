/*
 * Shows one round of a plan from the page's own copy, plan_, and rebuilds its rows from that copy
 * on each render. New data reaches plan_ from the plans provider, from a direct read in reload(),
 * or from an action run through execute(), and each path ends in render(). Actions under execute()
 * share busy_, which disables the page's buttons and the opening of steps while one runs. The
 * coroutines can outlive the page, so they check a guard after each wait before they touch it
 * again.
 */
#include "features/practice/presentation/pages/seed_cycle_plan_page.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/application/practice_hub_actions.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_seed_cycle_rules.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace verdane {
namespace {

}  // namespace

// Everything is worked out once, here: the tile has no update path, and the page makes new tiles
// when the plan, the entries or the busy flag change. The status is kept in status_ so that
// statusText() gives the same words as the label.
SeedCycleOccurrenceTile::SeedCycleOccurrenceTile(PracticeOccurrence step, bool roundEnded,
                                                 std::optional<PracticeEntry> pendingEntry, qint64 now,
                                                 std::function<void(std::optional<QString>)> open, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cycle-occurrence-") + step.id());
    const AppLocalizations texts = AppLocalizations::of(this);
    const SeedCycleStepState state = seedCycleStepState(
        texts, step, roundEnded, pendingEntry ? std::optional(pendingEntry->json()) : std::nullopt, now);
    status_ = state.status;
    const std::optional<qint64> seed = step.seedId();
    // A step without a seed id gets the general label instead of a seed name, so *seed is read
    // only when it holds a value.
    const QString seedTitle =
        seed ? PredefinedSeedL10n::getSeedName(texts, int(*seed)) : appFeatureText(this, QStringLiteral("练习条目"));
    // A missing step number shows as 0. Step 3 reads "Session 3 · " followed by the seed's name in
    // English.
    const QString s = QString::number(step.stepNo().value_or(0));
    const QString title = texts.pick(QStringLiteral("第 ") + s + QStringLiteral(" 次 · ") + seedTitle,
                                     QStringLiteral("第 ") + s + QStringLiteral(" 次 · ") + seedTitle,
                                     QStringLiteral("Session ") + s + QStringLiteral(" · ") + seedTitle);
    const std::optional<qint64> at = step.scheduledAt();
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    // The check mark depends on state.entryId, the same value a tap hands to open, so a ticked
    // tile that takes taps through open leads to an entry and not to the composer.
    icon->setPixmap(practiceGlyphPixmap(state.entryId ? practice_glyph::checkCircle : practice_glyph::sprout,
                                        AppTheme::of(this)->scheme.primary, 24));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->addWidget(practiceLabel(title, AppTextStyle::titleSmall, QStringLiteral("cycle-step-title")));
    // Without a scheduled time the first line stays empty, and the line break keeps the status on
    // the second line.
    lines->addWidget(practiceColouredLabel(this, (at ? practiceTime(texts, *at) : QString()) + QLatin1Char('\n') + status_,
                                           false, QStringLiteral("cycle-step-status")));
    row->addLayout(lines, 1);
    auto* learning = new PracticeLearningButton(seed, practice_json::optionalText(step.json(), "itemVersionId"),
                                                openPracticeLearning);
    learning->setObjectName(QStringLiteral("practice-learning-") + step.id());
    row->addWidget(learning);
    // tap stays empty when the step is not a learning one and the page passed no open, as it does
    // while busy. A learning tap needs no open, so it keeps working during an action.
    std::function<void()> tap;
    if (state.tap != SeedCycleStepState::Tap::learning) {
        if (open) {
            // The entry id is copied into the closure because state ends with the constructor. An
            // empty id is passed on as it is and makes the page open the composer.
            tap = [open, entryId = state.entryId] { open(entryId); };
        }
    } else {
        tap = [self = QPointer<SeedCycleOccurrenceTile>(this), step] {
            if (self) {
                auto reading = openPracticeLearning(self, practice_json::optionalText(step.json(), "itemVersionId"),
                                                    step.seedId());
                Q_UNUSED(reading);
            }
        };
    }
    auto* card = new PracticeCardSurface(content, {.onTap = tap, .padding = QMargins(12, 10, 12, 10)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

// The plan passed in is shown at once, without waiting for a provider. The container is kept by
// reference, so it must outlive the page.
SeedCyclePlanPage::SeedCyclePlanPage(ProviderContainer& container, PracticePlan plan, QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("seed-cycle-plan-page"),
                          .maxWidth = 860,
                          .refreshable = true},
                         parent),
      container_(container),
      plan_(std::move(plan)) {
    const auto follow = [self = QPointer<SeedCyclePlanPage>(this)] {
        if (self) {
            self->takeFromProvider();
        }
    };
    // The subscriptions are held as shared_ptr<void>, which still runs the right destructor, and
    // they live as long as the page keeps them in the vector. The callbacks use a QPointer, so a
    // late call finds null instead of a destroyed page.
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(container_.listen(practicePlansProvider, follow)));
    // A change in the entries leaves plan_ alone and can only alter which steps have a pending
    // entry, so a render is enough.
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(container_.listen(
        practiceEntriesProvider, [self = QPointer<SeedCyclePlanPage>(this)] {
            if (self) {
                self->render();
            }
        })));
    render();
}

// Takes the listed plan only if it is the same round and not older than the one shown. With plan_
// at version 5, a listed version 4 is passed over while 5 or 6 is taken, so a list that lags
// behind cannot undo a newer direct read. With no list or no match, plan_ stays.
void SeedCyclePlanPage::takeFromProvider() {
    const auto plans = container_.read(practicePlansProvider)->state();
    if (const auto* list = plans.valueOrNull()) {
        for (const PracticePlan& plan : *list) {
            if (plan.id() == plan_.id() && plan.version() >= plan_.version()) {
                plan_ = plan;
                break;
            }
        }
    }
    render();
}

// Reads this one plan directly. On failure the old plan stays on screen with the error beneath it;
// on success the error of an earlier attempt is replaced too.
QCoro::Task<> SeedCyclePlanPage::reload() {
    const auto self = guardOf(this);
    // The id is copied before the wait because openRound() can put another round into plan_
    // meanwhile. The check after the wait then drops the late answer, which would otherwise switch
    // the page back to the former round.
    const QString planId = plan_.id();
    auto reading = settled(readPracticePlan(container_, planId));
    Settled<PracticePlan> fresh = co_await std::move(reading);
    if (!self || self->plan_.id() != planId) {
        co_return;
    }
    if (fresh.value) {
        self->plan_ = std::move(*fresh.value);
    }
    self->error_ = fresh.error;
    self->render();
}

// Runs one action from start to finish: set busy, clear the old error, run, then show the outcome.
// The action is taken by value, so it lives in this coroutine's frame until the work is done. A
// call made while busy returns without an error or a queue.
QCoro::Task<> SeedCyclePlanPage::execute(std::function<QCoro::Task<>()> action) {
    if (busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    // Set before the first wait, so a second click handled during the wait already meets the check
    // above. The render that follows rebuilds the buttons as disabled.
    busy_ = true;
    error_ = nullptr;
    render();
    // A failure comes back as ran.error and not as an exception, so the lines that clear busy_ are
    // reached after a failed action as well.
    auto running = settled(action());
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // 409 is the HTTP status for a conflict, so the shown copy may be out of date and is read
    // again. busy_ is still set during that reload, which keeps the buttons disabled in its
    // render.
    if (ran.error && practiceFailureHasStatus(ran.error, 409)) {
        auto reloading = self->reload();
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
    }
    // This must follow the reload, which writes its own result to error_. Set earlier, the
    // conflict would be wiped by a successful reload and the user would not learn that the action
    // failed.
    self->error_ = ran.error;
    self->busy_ = false;
    self->render();
}

// Shows another round on this same page by replacing plan_; both the next and the previous button
// use it. If the read fails, the current round stays and execute() shows the error.
QCoro::Task<> SeedCyclePlanPage::openRound(QString planId) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    auto running = execute([self, container, planId]() -> QCoro::Task<> {
        // The coroutine is an inner lambda without captures that gets everything as parameters.
        // Parameters are copied into the coroutine's frame, whereas captures would stay in the
        // closure and be lost if it were destroyed during a wait.
        return [](Guard<SeedCyclePlanPage> page, ProviderContainer* where, QString id) -> QCoro::Task<> {
            auto reading = readPracticePlan(*where, id);
            PracticePlan plan = co_await std::move(reading);
            if (page) {
                page->plan_ = std::move(plan);
            }
        }(self, container, planId);
    });
    co_await std::move(running);
}

// Sends the plan as it was at the call and puts the returned one in its place. If the write fails,
// plan_ keeps its old value, so the render at the end of execute() draws the switch as on again.
QCoro::Task<> SeedCyclePlanPage::setContinuation(bool value) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const PracticePlan plan = plan_;
    auto running = execute([self, container, plan, value]() -> QCoro::Task<> {
        return [](Guard<SeedCyclePlanPage> page, ProviderContainer* where, PracticePlan shown, bool flag) -> QCoro::Task<> {
            auto writing = updatePracticeContinuation(*where, std::move(shown), flag);
            PracticePlan updated = co_await std::move(writing);
            if (page) {
                page->plan_ = std::move(updated);
            }
        }(self, container, plan, value);
    });
    co_await std::move(running);
}

// A step with an entry opens that entry, and one without opens the composer filled with the plan
// and the step. This does not pass through execute(), so busy_ is not set while the other view is
// open.
QCoro::Task<> SeedCyclePlanPage::openStep(PracticeOccurrence step, std::optional<QString> entryId) {
    const auto self = guardOf(this);
    if (entryId) {
        auto opening = openPracticeEntryDetailPage(this, container_, *entryId);
        co_await std::move(opening);
    } else {
        PracticeComposerOpening opening;
        opening.type = plan_.type();
        opening.plan = plan_;
        opening.occurrence = step;
        auto composing = showPracticeEntryComposer(this, container_, std::move(opening), openPracticeLearning);
        co_await std::move(composing);
    }
    if (!self) {
        co_return;
    }
    // The plan is read again however the view was left, since an entry may have been added or
    // changed there.
    auto reloading = self->reload();
    co_await std::move(reloading);
}

QCoro::Task<> SeedCyclePlanPage::editPlan() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const PracticePlan plan = plan_;
    // The builder holds its own copy of the plan and a pointer to the container, so it does not
    // depend on this page. The reload below runs even if nothing was edited.
    auto editing = pushAppPage(this, [container, plan] { return practicePlanEditorPage(*container, plan.type(), plan); });
    co_await std::move(editing);
    if (!self) {
        co_return;
    }
    auto reloading = self->reload();
    co_await std::move(reloading);
}

// Clears the rows and builds them anew, so no state may live in the widgets: whatever must survive
// a render belongs in plan_, busy_ or error_.
void SeedCyclePlanPage::render() {
    const AppLocalizations texts = AppLocalizations::of(this);
    setTitle(practice_json::optionalText(plan_.json(), "name").value_or(QString()));
    clearRows();
    // The clock is read once, so the status sentence and all the tiles judge the round at the same
    // moment.
    const qint64 now = (*container_.read(practiceClockProvider))();
    // Sorts a copy and leaves plan_ as it is. Steps without a number count as 0 and come first,
    // and the stable sort keeps equal numbers in their given order.
    std::vector<PracticeOccurrence> steps = plan_.steps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a.stepNo().value_or(0) < b.stepNo().value_or(0); });
    // Only steps with a completed entry id count; a pending entry changes its tile but not the
    // progress.
    int completed = 0;
    for (const PracticeOccurrence& step : steps) {
        completed += step.completedEntryId() ? 1 : 0;
    }
    const QPointer<SeedCyclePlanPage> self(this);
    if (!plan_.executionEnded()) {
        auto* edit = practiceActionButton(this, appFeatureText(this, QStringLiteral("修改名称与时间")), false,
                                          practice_glyph::edit, QStringLiteral("cycle-edit-plan"));
        edit->setEnabled(!busy_);
        connect(edit, &QPushButton::clicked, this, [self] {
            if (self) {
                auto editing = self->editPlan();
                Q_UNUSED(editing);
            }
        });
        rows()->addWidget(edit, 0, Qt::AlignRight);
    }
    // The round's card.
    auto* summary = new QWidget;
    auto* column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    const QString n = QString::number(plan_.roundNo().value_or(1));
    column->addWidget(practiceLabel(texts.pick(QStringLiteral("第 ") + n + QStringLiteral(" 轮"),
                                               QStringLiteral("第 ") + n + QStringLiteral(" 輪"), QStringLiteral("Round ") + n),
                                    AppTextStyle::titleLarge, QStringLiteral("cycle-round-title")));
    const QString c = QString::number(completed);
    const QString total = QString::number(steps.size());
    column->addWidget(practiceLabel(texts.pick(QStringLiteral("已完成 ") + c + QStringLiteral(" / ") + total + QStringLiteral(" 个种子"),
                                               QStringLiteral("已完成 ") + c + QStringLiteral(" / ") + total + QStringLiteral(" 個種子"),
                                               c + QStringLiteral(" of ") + total + QStringLiteral(" seeds completed")),
                                    AppTextStyle::bodyMedium, QStringLiteral("cycle-progress")));
    auto* bar = new QProgressBar;
    // QProgressBar shows a moving busy indicator when its range is 0 to 0, so the upper end is at
    // least 1. Three of eight steps give the range 0 to 8 and the value 3; a round without steps
    // gives 0 to 1 and the value 0.
    bar->setRange(0, std::max<int>(1, int(steps.size())));
    bar->setValue(steps.empty() ? 0 : completed);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    const SeedCycleStatusSentence sentence = seedCycleStatusSentence(texts, plan_, now);
    column->addWidget(practiceLabel(sentence.sentence, AppTextStyle::bodyMedium, QStringLiteral("cycle-status")));
    if (!sentence.correctedNote.isEmpty()) {
        column->addWidget(practiceColouredLabel(this, sentence.correctedNote, false, QStringLiteral("cycle-corrected")));
    }
    rows()->addWidget(new PracticeCardSurface(summary, {.padding = QMargins(16, 16, 16, 16)}));

    const QString status = plan_.status();
    // The row exists only while continuation is on, so here it can be turned off but not on. Once
    // the stored plan says off, the next render leaves the row out.
    if ((status == QLatin1String("DRAFT") || status == QLatin1String("ACTIVE")) && plan_.autoContinue()) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("cycle-auto-continue"));
        auto* switchRow = new QHBoxLayout(line);
        switchRow->setContentsMargins(0, 0, 0, 0);
        auto* labels = new QVBoxLayout;
        labels->addWidget(practiceLabel(appInlineText(this, "自动开始下一轮", "自動開始下一輪", "Start the next round automatically"),
                                        AppTextStyle::titleSmall));
        labels->addWidget(practiceColouredLabel(
            this,
            appInlineText(this, "关闭后，当前轮次仍可完成。后续计划请使用新版ziz的统一时间安排。",
                          "關閉後，目前輪次仍可完成。後續計劃請使用新版duz的統一時間安排。",
                          "Turn this off to finish the current round, then use the new journal to arrange future plans."),
            false));
        switchRow->addLayout(labels, 1);
        auto* toggle = new AppSwitch;
        toggle->setObjectName(QStringLiteral("cycle-auto-continue-switch"));
        // The condition above has already established that continuation is on, so the switch
        // starts checked, and the handler acts only on a request to turn it off.
        toggle->setChecked(true);
        toggle->setEnabled(!busy_);
        connect(toggle, &AppSwitch::changeRequested, this, [self](bool on) {
            if (self && !on) {
                auto writing = self->setContinuation(false);
                Q_UNUSED(writing);
            }
        });
        switchRow->addWidget(toggle);
        rows()->addWidget(line);
    }
    if (error_) {
        rows()->addWidget(practiceColouredLabel(this, featureError(texts, error_), true, QStringLiteral("cycle-error")));
    }
    rows()->addWidget(practiceLabel(appInlineText(this, "本轮全部安排", "本輪全部安排", "All sessions in this round"),
                                    AppTextStyle::titleMedium));
    std::vector<Json> entries;
    // While the entries have no value, the list stays empty and the steps are still drawn from the
    // plan alone.
    if (const auto* list = container_.read(practiceEntriesProvider)->state().valueOrNull()) {
        entries = *list;
    }
    for (const PracticeOccurrence& step : steps) {
        // An empty open is how the busy state reaches the tiles. Otherwise each closure keeps its
        // own copy of the step, because steps ends with this method.
        std::function<void(std::optional<QString>)> open;
        if (!busy_) {
            open = [self, step](std::optional<QString> entryId) {
                if (self) {
                    auto opening = self->openStep(step, std::move(entryId));
                    Q_UNUSED(opening);
                }
            };
        }
        const std::optional<Json> pending = seedCycleStepPendingEntry(entries, step);
        rows()->addWidget(new SeedCycleOccurrenceTile(
            step, plan_.executionEnded(), pending ? std::optional(PracticeEntry::fromJson(*pending)) : std::nullopt, now,
            open, this));
    }
    // A next round takes precedence over the completed status, so the journal button appears only
    // for a completed round with no successor. A round with neither gets no button here.
    if (const std::optional<QString> next = plan_.nextPlanId()) {
        auto* button = practiceActionButton(this, appInlineText(this, "查看下一轮", "查看下一輪", "View next round"), true,
                                            practice_glyph::arrowForward, QStringLiteral("cycle-next-round"));
        button->setEnabled(!busy_);
        // The id is copied into the handler because next exists only within this branch, long
        // before a click.
        connect(button, &QPushButton::clicked, this, [self, id = *next] {
            if (self) {
                auto opening = self->openRound(id);
                Q_UNUSED(opening);
            }
        });
        rows()->addWidget(button);
    } else if (status == QLatin1String("COMPLETED")) {
        auto* button = practiceActionButton(this, appInlineText(this, "使用新版ziz", "使用新版duz", "Use the new journal"), true,
                                            practice_glyph::calendar, QStringLiteral("cycle-new-journal"));
        button->setEnabled(!busy_);
        ProviderContainer* container = &container_;
        connect(button, &QPushButton::clicked, this, [self, container] {
            if (self) {
                auto opening = pushAppPage(self, [container] { return practiceCalendarPage(*container); });
                Q_UNUSED(opening);
            }
        });
        rows()->addWidget(button);
    }
    // Independent of the branch above, so a round in the middle of a series offers both
    // directions.
    if (const std::optional<QString> previous = plan_.previousPlanId()) {
        auto* button = practiceTextButton(appInlineText(this, "查看上一轮", "查看上一輪", "View previous round"),
                                          QStringLiteral("cycle-previous-round"));
        button->setEnabled(!busy_);
        connect(button, &QPushButton::clicked, this, [self, id = *previous] {
            if (self) {
                auto opening = self->openRound(id);
                Q_UNUSED(opening);
            }
        });
        rows()->addWidget(button, 0, Qt::AlignLeft);
    }
    rows()->addStretch(1);
}

}  // namespace verdane

namespace verdane {

// Refreshing takes the same path as the reload after an action, so a failed read ends up as the
// page's error row.
QCoro::Task<> SeedCyclePlanPage::refreshPage() {
    auto refreshing = reload();
    co_await std::move(refreshing);
}

}  // namespace verdane
