/*
 * Shows one practice plan's counts, streaks and heatmap for a chosen period, and prepares the
 * share poster from the same kind of figures. start() reads the local history, then refresh() asks
 * for a full one; each result goes through adopt(), which stores the snapshot and redraws.
 * setPeriod() and choosePlan() change one field and let render() recount from the stored snapshot,
 * so they need no new load. After a wait the async methods check that the page still exists, and a
 * loaded history, a chosen plan or an invitation code is used only while the same account is
 * signed in.
 */
#include "features/practice/presentation/pages/practice_achievements_page.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/network/media/media_providers.h"
#include "core/network/media/network_image_cache.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/user_info.h"
#include "features/practice/application/practice_history_service.h"
#include "core/platform/practice_invitation_url.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_achievement_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/pages/practice_poster_page.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_metrics_grid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Keeps the busy ring on the poster button where the style draws the icon: left of the
// centred text, with the style's 4 pixels between icon and text.
class PosterRingPlacement : public QObject {
public:
    // The button is the parent, so this object and its event filter last as long as the button
    // does. The ring must have its final size before it is passed in, since place() reads its
    // width at once.
    PosterRingPlacement(QPushButton* button, QWidget* ring) : QObject(button), button_(button), ring_(ring) {
        button->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first place() runs before the layout has sized the button, so the ring is placed
        // again whenever the button is resized or shown.
        if (watched == button_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
            place();
        }
        // False lets the button go on to handle the event itself; true would swallow its resize
        // and show events.
        return false;
    }

private:
    void place() {
        // Ring, gap and text are centred as one block. With an 18 pixel ring and 110 pixels of
        // text the block is 132 wide, so in a button 200 wide the ring starts at 34 and the text
        // at 56.
        const int label = ring_->width() + 4 + button_->fontMetrics().horizontalAdvance(button_->text());
        ring_->move((button_->width() - label) / 2, (button_->height() - ring_->height()) / 2);
    }
    QPushButton* button_;
    QWidget* ring_;
};


// An occurrence without a planId yields an empty optional, which equals no id, so it is left out.
// The order of the input is kept.
std::vector<PracticeOccurrence> occurrencesOfPlan(const std::vector<PracticeOccurrence>& all, const QString& planId) {
    std::vector<PracticeOccurrence> found;
    for (const PracticeOccurrence& occurrence : all) {
        if (practice_json::optionalText(occurrence.json(), "planId") == planId) {
            found.push_back(occurrence);
        }
    }
    return found;
}

std::vector<Json> entriesOfPlan(const std::vector<Json>& all, const QString& planId) {
    std::vector<Json> found;
    for (const Json& entry : all) {
        if (practice_json::optionalText(entry, "planId") == planId) {
            found.push_back(entry);
        }
    }
    return found;
}

// The picker of a plan, with a search over the plans' names.
QCoro::Task<std::optional<QString>> chooseAchievementPlan(QWidget* context, std::vector<PracticePlan> plans,
                                                          std::optional<QString> selected) {
    QWidget* look = context;
    const AppLocalizations texts = AppLocalizations::of(context);
    // The builder takes copies of the plans and texts, since the search handler goes on using them
    // after the builder has returned.
    auto choosing = showAppAnchoredDialog(context, [look, plans, selected, texts] {
        auto* content = new QWidget;
        content->setFixedSize(460, 360);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* search = new QLineEdit;
        search->setObjectName(QStringLiteral("achievement-plan-search"));
        search->setPlaceholderText(texts.pick(QStringLiteral("搜索计划名称"), QStringLiteral("搜尋計畫名稱"),
                                              QStringLiteral("Search plan names")));
        column->addWidget(search);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("achievement-plan-list"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list, 1);
        // Rebuilds the rows for a query: once at the start with an empty one, then on each change
        // of the search text. It captures by value because the search field's connection keeps a
        // copy of it.
        const auto fill = [rows, plans, selected, texts, look](const QString& query) {
            // takeAt() hands over the layout item but not the widget in it, so the two are deleted
            // separately. The stretch at the end has no widget, hence the null check. The loop
            // ends when takeAt(0) returns null for an empty layout.
            while (QLayoutItem* item = rows->takeAt(0)) {
                if (QWidget* widget = item->widget()) {
                    widget->deleteLater();
                }
                delete item;
            }
            const std::vector<PracticePlan> found = filterPracticeAchievementPlans(plans, query);
            if (found.empty()) {
                rows->addWidget(practiceLabel(texts.pick(QStringLiteral("没有匹配的计划"), QStringLiteral("沒有符合的計畫"),
                                                         QStringLiteral("No matching plans"))));
            }
            for (const PracticePlan& plan : found) {
                const QString id = plan.id();
                const bool chosen = selected == id;
                auto* row = practiceTextButton((chosen ? QStringLiteral("✓ ") : QString()) +
                                                   practice_json::optionalText(plan.json(), "name").value_or(QString()) +
                                                   QLatin1Char('\n') + practiceAchievementPlanDescription(texts, plan),
                                               QStringLiteral("achievement-plan-") + id);
                row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px;"));
                QObject::connect(row, &QPushButton::clicked, row, [row, id] { closeAppDialog(row, id); });
                rows->addWidget(row);
            }
            rows->addStretch(1);
            Q_UNUSED(look);
        };
        fill(QString());
        // Trimming makes a query of spaces alone count as empty, the same as on the first fill.
        QObject::connect(search, &QLineEdit::textChanged, search, [fill](const QString& text) { fill(text.trimmed()); });
        auto* cancel = practiceTextButton(featureText(texts, QStringLiteral("取消")), QStringLiteral("achievement-plan-cancel"));
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = texts.pick(QStringLiteral("选择践行计划"), QStringLiteral("選擇踐行計畫"), QStringLiteral("Choose a practice plan")),
             .content = content,
             .actions = {cancel},
             .maxWidth = 560},
            look);
        dialog->setObjectName(QStringLiteral("achievement-plan-picker"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    });
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    // Closing without a result gives an empty optional, which tells selectPlan() to leave the plan
    // as it is.
    if (!chosen) {
        co_return std::nullopt;
    }
    co_return chosen->toString();
}

// The cache is held by shared pointer and the url by value, so the wait does not depend on the
// page that asked for the picture.
QCoro::Task<QImage> loadPosterAvatar(std::shared_ptr<NetworkImageCache> images, QString url) {
    auto reading = images->bytesFor(std::move(url));
    const QByteArray bytes = co_await std::move(reading);
    QImage image = QImage::fromData(bytes);
    if (!image.isNull()) {
        // Expanding makes the shorter side 256 and keeps the proportions: 800 by 400 becomes 512
        // by 256, not a square. Bytes that are no readable image skip this step and a null image
        // is returned.
        image = image.scaled(256, 256, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    co_return image;
}

}  // namespace

PracticeAchievementsPage::PracticeAchievementsPage(ProviderContainer& container, PracticeType type,
                                                   std::optional<QString> planId, QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("practice-achievements-page"),
                          .maxWidth = 900,
                          .refreshable = true},
                         parent),
      container_(container),
      type_(type),
      ownerId_(*container.read(currentUserIdProvider)),
      planId_(std::move(planId)) {
    // A change of account only redraws; render() then decides whether anything may be shown. The
    // weak pointer covers a callback that comes after the page is gone.
    subscriptions_.push_back(std::make_shared<ProviderSubscription>(
        container_.listen(currentUserIdProvider, [self = QPointer<PracticeAchievementsPage>(this)] {
            if (self) {
                self->render();
            }
        })));
    // Draws the loading state first, as no snapshot is there yet. start() is a QCoro task, which
    // runs on after its handle is dropped, so the constructor need not wait for it.
    render();
    auto starting = start();
    Q_UNUSED(starting);
}

// Compares with the id taken in the constructor, anew on each call. If the first account signs in
// again while the page is open, the page shows its figures again.
bool PracticeAchievementsPage::ownerSignedIn() const { return *container_.read(currentUserIdProvider) == ownerId_; }

QCoro::Task<> PracticeAchievementsPage::start() {
    const auto self = guardOf(this);
    try {
        const std::shared_ptr<PracticeHistoryService> history = container_.read(practiceHistoryServiceProvider);
        auto loading = history->load(false);
        PracticeHistorySnapshot snapshot = co_await std::move(loading);
        if (!self || !self->ownerSignedIn()) {
            co_return;
        }
        self->adopt(std::move(snapshot));
    } catch (...) {
        if (!self) {
            co_return;
        }
        // A failed local read does not end the start: the error is kept and drawn, and the full
        // refresh still follows. If that succeeds, adopt() clears the error.
        self->loadError_ = std::current_exception();
        self->render();
    }
    auto refreshing = self->refresh(true);
    co_await std::move(refreshing);
}

// The first selectable plan is taken only while no plan is set, and before the snapshot is moved
// away. A plan that the caller or the user chose is kept even when the new history does not list
// it; render() then goes to renderEmpty(). With nothing selectable the plan stays unset and the
// next snapshot tries again.
void PracticeAchievementsPage::adopt(PracticeHistorySnapshot snapshot) {
    if (!planId_) {
        const std::vector<PracticePlan> selectable = snapshot.selectablePlans(type_);
        if (!selectable.empty()) {
            planId_ = selectable.front().id();
        }
    }
    snapshot_ = std::move(snapshot);
    loadError_ = nullptr;
    render();
}

// A failed load leaves the stored snapshot and its figures as they were. With automatic false the
// user is told about a partial or failed result, while a complete one simply appears.
QCoro::Task<> PracticeAchievementsPage::refresh(bool automatic) {
    const auto self = guardOf(this);
    std::exception_ptr failure;
    std::optional<PracticeHistorySnapshot> loaded;
    try {
        const std::shared_ptr<PracticeHistoryService> history = container_.read(practiceHistoryServiceProvider);
        auto loading = history->load(true);
        loaded = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->ownerSignedIn()) {
        co_return;
    }
    if (loaded) {
        const bool complete = loaded->complete;
        self->adopt(std::move(*loaded));
        if (!automatic && !complete) {
            showRefreshFeedback(self.get(), RefreshOutcome::partial);
        }
        co_return;
    }
    if (!automatic) {
        showRefreshFeedback(self.get(), RefreshOutcome::failed);
    }
    Q_UNUSED(failure);
}

void PracticeAchievementsPage::setPeriod(const QString& period) {
    period_ = period;
    render();
}

void PracticeAchievementsPage::choosePlan(const QString& planId) {
    planId_ = planId;
    render();
}

// Does nothing before the first snapshot, as there is no list to offer. The dialog can stay open
// for long, so page and account are checked again before the choice is applied.
QCoro::Task<> PracticeAchievementsPage::selectPlan() {
    if (!snapshot_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto choosing = chooseAchievementPlan(this, snapshot_->selectablePlans(type_), planId_);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen || !self->ownerSignedIn()) {
        co_return;
    }
    self->choosePlan(*chosen);
}

QString PracticeAchievementsPage::periodText(const QString& period) const {
    if (period == QLatin1String("week")) {
        return appFeatureText(this, QStringLiteral("本周"));
    }
    if (period == QLatin1String("month")) {
        return appFeatureText(this, QStringLiteral("本月"));
    }
    return appFeatureText(this, QStringLiteral("累计"));
}

QCoro::Task<> PracticeAchievementsPage::poster() {
    // One poster at a time. The flag is set before the first wait, so a second click returns here,
    // and it is cleared only after the poster page's task has finished or the attempt has ended
    // without one.
    if (preparingPoster_ || !snapshot_ || !planId_) {
        co_return;
    }
    const auto self = guardOf(this);
    preparingPoster_ = true;
    render();
    // Copies, because a refresh or a new choice of plan may replace the page's fields during the
    // wait below. Figures, name and heatmap range then come from one snapshot.
    const PracticeHistorySnapshot snapshot = *snapshot_;
    const QString planId = *planId_;
    // The window is counted from the time of loading, as in render(), so that the poster counts
    // the same way as the page. A change to one calculation belongs in the other too.
    const PracticeAchievementWindow window = practiceAchievementWindow(period_, snapshot.loadedAt);
    const PracticeAchievements achievements =
        PracticeAchievements::calculate(entriesOfPlan(snapshot.entries, planId),
                                        occurrencesOfPlan(snapshot.occurrences, planId), snapshot.loadedAt,
                                        window.start, window.end);
    QString planName;
    for (const PracticePlan& plan : snapshot.plans) {
        if (plan.id() == planId) {
            planName = practice_json::optionalText(plan.json(), "name").value_or(QString());
        }
    }
    std::exception_ptr failure;
    std::optional<PracticePosterPage::Params> params;
    try {
        auto reading = (*container_.read(practiceInvitationCodeProvider))(container_);
        const QString code = co_await std::move(reading);
        // If the account has changed by now, neither params nor failure is set: no poster opens
        // and no message appears, and the end of the method only clears the flag and redraws.
        if (self && self->ownerSignedIn()) {
            const AppLocalizations texts = AppLocalizations::of(self.get());
            const PracticeProfileIdentity identity = (*self->container_.read(practiceProfileIdentityProvider))(self->container_);
            PracticePosterPage::Params poster;
            poster.planName = planName;
            poster.invitationUrl = practiceInvitationUrl(code);
            poster.displayName =
                practicePosterDisplayName(texts, identity.username, self->container_.read(currentUserProvider)->username);
            poster.periodLabel = self->periodText(self->period_);
            if (self->period_ == QLatin1String("all")) {
                poster.note = featureText(texts, QStringLiteral("最近 28 天的记录分布"));
            }
            if (identity.avatarUrl && !identity.avatarUrl->isEmpty()) {
                // The loader holds the image cache and the url themselves, not the page, so it can
                // run whenever the poster page calls for it.
                poster.avatar = [images = self->container_.read(networkImageCacheProvider), url = *identity.avatarUrl] {
                    return loadPosterAvatar(images, url);
                };
            }
            poster.achievements = achievements;
            poster.rangeStart = window.heatmapStart;
            poster.rangeEnd = window.heatmapEnd;
            poster.showStreak = practiceStreaksShown(snapshot.complete, achievements);
            // The poster page gets a question rather than a fixed answer, so it can ask again
            // later. The answer is false once this page is gone or another account is signed in.
            poster.isCurrentOwner = [owner = QPointer<PracticeAchievementsPage>(self.get())] {
                return owner && owner->ownerSignedIn();
            };
            params = std::move(poster);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        practiceSnack(self.get(), featureMessage(AppLocalizations::of(self.get()),
                                                 QStringLiteral("暂时无法读取本人邀请码：{p0}"), {failure}));
    }
    if (self && params) {
        ProviderContainer* container = &self->container_;
        auto showing = pushAppPage(self.get(), [container, shown = *params] { return new PracticePosterPage(*container, shown); });
        co_await std::move(showing);
    }
    if (!self) {
        co_return;
    }
    // Reached on success, on failure and after a change of account alike; without it the button
    // would stay disabled.
    self->preparingPoster_ = false;
    self->render();
}

// Expects a snapshot, since it reads the warning from it. A set plan that is not in the list gives
// the first text, no plan at all the second. adopt() sets a plan as soon as one is selectable, so
// the button for choosing appears only with the first text.
void PracticeAchievementsPage::renderEmpty(const std::vector<PracticePlan>& selectable) {
    rows()->addWidget(practiceLabel(
        planId_ ? appInlineText(this, "这个计划暂时无法读取，请刷新或选择其他计划。", "暫時無法讀取這個計畫，請重新整理或選擇其他計畫。",
                                "This plan is unavailable. Refresh or choose another plan.")
                : appInlineText(this, "还没有可统计的践行计划。开始一个计划后，记录会出现在这里。",
                                "還沒有可統計的踐行計畫。開始一個計畫後，紀錄會出現在這裡。",
                                "No practice history yet. Start a plan to see its records here."),
        AppTextStyle::bodyLarge, QStringLiteral("achievements-empty")));
    if (snapshot_->warning) {
        rows()->addWidget(practiceColouredLabel(this, featureError(AppLocalizations::of(this), *snapshot_->warning), true));
    }
    if (!selectable.empty()) {
        auto* choose = practiceActionButton(this, appInlineText(this, "选择践行计划", "選擇踐行計畫", "Choose a practice plan"), false,
                                            std::nullopt, QStringLiteral("achievements-choose-plan"));
        connect(choose, &QPushButton::clicked, this, [self = QPointer<PracticeAchievementsPage>(this)] {
            if (self) {
                auto choosing = self->selectPlan();
                Q_UNUSED(choosing);
            }
        });
        rows()->addWidget(choose, 0, Qt::AlignLeft);
    }
}

// Builds the rows from nothing on each call. The early returns go in order: another account, an
// error with no snapshot, still loading, plan not found. Only past them can the code rely on the
// owner, the snapshot and the plan.
void PracticeAchievementsPage::render() {
    const AppLocalizations texts = AppLocalizations::of(this);
    setTitle(appFeatureText(this, QStringLiteral("我的练习时光")));
    clearRows();
    if (!ownerSignedIn()) {
        return;  // another account: the page shows nothing
    }
    const QPointer<PracticeAchievementsPage> self(this);
    if (loadError_ && !snapshot_) {
        rows()->addWidget(practiceColouredLabel(this, featureError(texts, loadError_), true, QStringLiteral("achievements-error")));
        auto* retry = practiceTextButton(appInlineText(this, "重试", "重試", "Retry"), QStringLiteral("achievements-retry"));
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) {
                auto refreshing = self->refresh(false);
                Q_UNUSED(refreshing);
            }
        });
        rows()->addWidget(retry, 0, Qt::AlignLeft);
        rows()->addStretch(1);
        return;
    }
    if (!snapshot_) {
        auto* placeholder = new QuietReadPlaceholder;
        placeholder->setAlignment(Qt::AlignCenter);
        rows()->addWidget(placeholder);
        QLabel* loading = practiceLabel(appFeatureText(this, QStringLiteral("正在整理完整历史，已有记录不会被清除…")));
        loading->setAlignment(Qt::AlignCenter);
        rows()->addWidget(loading);
        rows()->addStretch(1);
        return;
    }
    const std::vector<PracticePlan> selectable = snapshot_->selectablePlans(type_);
    std::optional<PracticePlan> shownPlan;
    for (const PracticePlan& plan : selectable) {
        if (planId_ && plan.id() == *planId_) {
            shownPlan = plan;
        }
    }
    if (!shownPlan) {
        renderEmpty(selectable);
        rows()->addStretch(1);
        return;
    }
    // The plan selector.
    auto* selector = new QWidget;
    auto* line = new QHBoxLayout(selector);
    line->setContentsMargins(0, 0, 0, 0);
    auto* book = new QLabel;
    book->setPixmap(practiceGlyphPixmap(practice_glyph::book, palette().color(QPalette::Text), 22));
    line->addWidget(book, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(practiceLabel(practice_json::optionalText(shownPlan->json(), "name").value_or(QString()),
                                   AppTextStyle::titleMedium, QStringLiteral("achievement-plan-name")));
    names->addWidget(practiceColouredLabel(
        this,
        practiceAchievementPlanDescription(texts, *shownPlan) + QLatin1Char('\n') +
            appInlineText(this, "仅统计这个计划，其他计划的记录不混入。", "僅統計這個計畫，不混入其他計畫的紀錄。",
                          "Only this plan is counted. Other plans are kept separate."),
        false));
    line->addLayout(names, 1);
    std::function<void()> pick;
    // With a single plan there is nothing to choose, so the arrow is left out and pick stays an
    // empty function.
    if (selectable.size() >= 2) {
        auto* expand = new QLabel;
        expand->setPixmap(practiceGlyphPixmap(practice_glyph::expandMore, palette().color(QPalette::Text), 22));
        line->addWidget(expand);
        pick = [self] {
            if (self) {
                auto choosing = self->selectPlan();
                Q_UNUSED(choosing);
            }
        };
    }
    auto* selectorCard = new PracticeCardSurface(selector, {.onTap = pick, .padding = QMargins(16, 12, 16, 12)});
    selectorCard->setObjectName(QStringLiteral("achievement-plan-selector"));
    rows()->addWidget(selectorCard);
    // The periods.
    auto* periods = new QWidget;
    auto* periodRow = new QHBoxLayout(periods);
    periodRow->setContentsMargins(0, 0, 0, 0);
    for (const QString period : {QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("all")}) {
        auto* button = new AppSelectionButton(periodText(period), period == period_, [self, period] {
            if (self) {
                self->setPeriod(period);
            }
        });
        button->setObjectName(QStringLiteral("achievement-period-") + period);
        periodRow->addWidget(button, 1);
    }
    rows()->addWidget(periods);
    // Weeks and months are measured from the time the history was loaded, not from now. A page
    // left open past midnight keeps its window until the next snapshot.
    const PracticeAchievementWindow window = practiceAchievementWindow(period_, snapshot_->loadedAt);
    const PracticeAchievements achievements = PracticeAchievements::calculate(
        entriesOfPlan(snapshot_->entries, *planId_), occurrencesOfPlan(snapshot_->occurrences, *planId_),
        snapshot_->loadedAt, window.start, window.end);
    // Decides both the two streak figures and the missed-window message further down, so they
    // appear or vanish together.
    const bool streaks = practiceStreaksShown(snapshot_->complete, achievements);
    if (snapshot_->warning) {
        rows()->addWidget(practiceColouredLabel(this, featureError(texts, *snapshot_->warning), true,
                                                QStringLiteral("achievements-refresh-error")));
    }
    // Either is enough for the note: an incomplete history, or a complete one in which unconfirmed
    // is above zero.
    if (!snapshot_->complete || achievements.unconfirmed > 0) {
        rows()->addWidget(new PracticeCardSurface(
            practiceLabel(appFeatureText(
                this, QStringLiteral("部分历史尚未完整下载，当前数字仅代表已确认的本机记录；完整刷新后再查看连续纪录。"))),
            {}));
    }
    if (achievements.pendingSync > 0) {
        rows()->addWidget(practiceColouredLabel(
            this, featureMessage(texts, QStringLiteral("含 {p0} 次待同步记录，最终状态以同步结果为准"), {achievements.pendingSync}),
            false));
    }
    rows()->addWidget(practiceColouredLabel(this, appFeatureText(this, QStringLiteral("每一次记录，都在让成长发生。")), false));
    PracticeMetricsGrid::Metrics metrics{
        {QString::number(achievements.recorded), appFeatureText(this, QStringLiteral("完成安排"))},
        {QString::number(achievements.onTime), appFeatureText(this, QStringLiteral("按时记录"))}};
    if (streaks) {
        metrics.append({QString::number(achievements.currentStreak), appFeatureText(this, QStringLiteral("当前连续记录"))});
        metrics.append(
            {QString::number(achievements.bestOnTimeStreak), appFeatureText(this, QStringLiteral("最高连续按时记录"))});
    }
    rows()->addWidget(new PracticeMetricsGrid(metrics));
    // For all time the heatmap has its own shorter range, which the heading names, while the
    // counts above use the window's start and end.
    rows()->addWidget(practiceLabel(period_ == QLatin1String("all")
                                        ? appFeatureText(this, QStringLiteral("最近 28 天的记录分布"))
                                        : appFeatureText(this, QStringLiteral("日历热度图")),
                                    AppTextStyle::titleMedium));
    if (QWidget* heatmap = practiceHeatmapView(achievements.dailyCounts, window.heatmapStart, window.heatmapEnd, false)) {
        rows()->addWidget(heatmap);
    }
    if (streaks) {
        rows()->addWidget(practiceLabel(practiceMissedWindowMessage(texts, achievements), AppTextStyle::bodyMedium,
                                        QStringLiteral("achievements-missed")));
    }
    auto* posterButton = practiceActionButton(this, appFeatureText(this, QStringLiteral("制作分享图片")), true,
                                              practice_glyph::share, QStringLiteral("achievements-poster"));
    posterButton->setEnabled(!preparingPoster_);
    if (preparingPoster_) {
        // The ring takes the icon's place; a clear icon of the same size keeps the text where it was.
        QPixmap clear(18, 18);
        clear.fill(Qt::transparent);
        posterButton->setIcon(QIcon(clear));
        auto* ring = new AppProgressRing(18, 2, posterButton);
        ring->setObjectName(QStringLiteral("achievements-poster-progress"));
        ring->setColor(posterButton->palette().color(QPalette::Disabled, QPalette::ButtonText));
        // This comes before the placement object, which reads the ring's width and height in its
        // constructor.
        ring->resize(18, 18);
        new PosterRingPlacement(posterButton, ring);
    }
    connect(posterButton, &QPushButton::clicked, this, [self] {
        if (self) {
            auto preparing = self->poster();
            Q_UNUSED(preparing);
        }
    });
    rows()->addWidget(posterButton, 0, Qt::AlignLeft);
    QLabel* foot = practiceColouredLabel(
        this, appFeatureText(this, QStringLiteral("按安排计算完成次数，按记录的实际创建时间判断是否按时。累计统计没有 31 天限制。")),
        false);
    setAppTextStyle(foot, AppTextStyle::bodySmall);
    rows()->addWidget(foot);
    rows()->addStretch(1);
}

}  // namespace verdane

namespace verdane {

// A refresh by way of the base page counts as asked for by the user, so a partial or failed result
// is reported.
QCoro::Task<> PracticeAchievementsPage::refreshPage() {
    auto refreshing = refresh(false);
    co_await std::move(refreshing);
}

}  // namespace verdane
