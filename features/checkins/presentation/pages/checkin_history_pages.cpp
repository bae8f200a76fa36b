/*
 * Two pages over the same check-in data: one groups it by activity, the other scrolls through a
 * single activity's records. The first redraws its whole column from the categories provider
 * whenever that provider or the language changes, and a tap on a card pushes a route that carries
 * the activity's id and name. The second configures an AppPagedList with a query, a page loader
 * and a row painter, and replaces that list when the signed-in user or the language changes.
 * Records are painted and read aloud from one shared face, so both forms carry the same words.
 */
#include "features/checkins/presentation/pages/checkin_history_pages.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/checkins/application/checkin_appearance_provider.h"
#include "features/checkins/application/checkin_reads.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Shared by both pages, so the category grid and the record list stop growing at the same width.
constexpr int kHistoryMaxWidth = 1180;

// The category's row: its icon on a disc, its name over its count and latest time, a chevron.
QWidget* historyCategoryRow(ProviderContainer& container, const TavixCheckinHistoryCategory& category, QWidget* look) {
    auto* content = new QWidget;
    const AppLocalizations texts = AppLocalizations::of(look);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(checkinIconInCircle(container, category.checkinId, 24, AppTheme::of(look)->scheme.primary), 0,
                   Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    // A category without a name falls back to its id, so id 42 reads "Check-in activity 42" in
    // English.
    const QString name = category.checkinName.isEmpty()
                             ? texts.pick(QStringLiteral("打卡项目 "), QStringLiteral("打卡項目 "), QStringLiteral("Check-in activity ")) +
                                   QString::number(category.checkinId)
                             : category.checkinName;
    column->addWidget(checkinSectionLabel(name, true));
    // One line holds both facts: a single record reads "1 record · Latest " followed by its time.
    column->addWidget(checkinSectionLabel(
        checkinRecordCountText(texts, category.recordCount) +
        texts.pick(QStringLiteral(" · 最近 "), QStringLiteral(" · 最近 "), QStringLiteral(" · Latest ")) +
        formatTavixDateTime(texts, category.latestSubmittedAt)));
    row->addLayout(column, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(verdaneGlyphIcon(0xE5CC, AppTheme::of(look)->scheme.onSurfaceVariant, 22).pixmap(22, 22));
    row->addWidget(chevron);
    return content;
}

// A rounded card like the app's other cards; a tap opens the category's records.
class HistoryCategoryCard : public TavixContentPanel {
public:
    // The row is created while the base class is still being constructed, so it takes its look
    // from `parent` and not from this card, which is not yet a usable widget at that point.
    HistoryCategoryCard(ProviderContainer& container, const TavixCheckinHistoryCategory& category, QWidget* parent)
        : TavixContentPanel(historyCategoryRow(container, category, parent), TavixPanelLook{.bordered = true}, parent),
          category_(category) {
        setObjectName(QStringLiteral("checkin-history-category"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must fall inside the card: a press that is dragged off before letting go
        // opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The name travels in the query, escaped, so the next page can show its title without
            // waiting for a read. Id 42 named "Run" gives /practice/checkins/42/history?name=Run.
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("name"), category_.checkinName);
            if (RouterView* view = RouterView::of(this)) {
                view->router().push(QStringLiteral("/practice/checkins/") + QString::number(category_.checkinId) +
                                    QStringLiteral("/history?") + query.toString(QUrl::FullyEncoded));
            }
        }
        TavixContentPanel::mouseReleaseEvent(event);
    }

private:
    // A copy, so a tap does not depend on the provider's list, which a refresh can replace while
    // the card is still shown.
    TavixCheckinHistoryCategory category_;
};

// Turns one page of the read into the form the paged list takes: the records and whether this page
// is the last. `reads` is taken by value so that it lives in the coroutine across the wait. A
// failed read leaves through co_await as an exception to whoever awaits the page.
QCoro::Task<AppListPage<TavixCheckinRecord>> checkinRecordsListPage(CheckinReads reads, qint64 checkinId, int page) {
    auto loading = reads.records(checkinId, page);
    const TavixPage<TavixCheckinRecord> answer = co_await std::move(loading);
    co_return AppListPage<TavixCheckinRecord>{answer.content, answer.last};
}

}  // namespace

// Only English has a separate singular: 1 gives "1 record", while 0 and 5 give "0 records" and "5
// records".
QString checkinRecordCountText(const AppLocalizations& texts, qint64 count) {
    const QString n = QString::number(count);
    return texts.pick(n + QStringLiteral(" 条记录"), n + QStringLiteral(" 條記錄"),
                      count == 1 ? QStringLiteral("1 record") : n + QStringLiteral(" records"));
}

TavixRecordSummaryFace tavixCheckinRecordFace(const TavixCheckinRecord& record, const QWidget* context) {
    const AppLocalizations texts = AppLocalizations::of(context);
    QStringList lines;
    // The sequence line is optional but the feedback line below is not, so a card has one or two
    // detail lines and its height can differ from row to row.
    if (record.periodSequence) {
        lines.append(tavixCheckinSequenceText(texts, record));
    }
    lines.append(record.feedback
                     ? texts.pick(QStringLiteral("AI 反馈："), QStringLiteral("AI 回饋："), QStringLiteral("AI feedback: ")) +
                           tavixFeedbackStatusText(texts, record.feedback->status)
                     : texts.pick(QStringLiteral("暂无 AI 反馈"), QStringLiteral("暫無 AI 回饋"), QStringLiteral("No AI feedback yet")));
    return TavixRecordSummaryFace(formatTavixDateTime(texts, record.submittedAt), {}, lines);
}

namespace {

// What a record's row is read as: the words its card paints, as the widget card was read.
QString recordSpoken(const TavixCheckinRecord& record, const QWidget* context) {
    const TavixRecordSummaryFace face = tavixCheckinRecordFace(record, context);
    QStringList spoken{face.title()};
    // tavixCheckinRecordFace leaves the subtitle empty. The check keeps such an empty part from
    // putting a stray ", " into the spoken text.
    if (!face.subtitle().isEmpty()) {
        spoken.append(face.subtitle());
    }
    spoken.append(face.details());
    return spoken.join(QStringLiteral(", "));
}

}  // namespace

AppPagedList<TavixCheckinRecord>::Params::ItemPainter tavixCheckinRecordRows(std::function<void(QString path)> open) {
    // Shared, so that copies of the paint closure work on one TavixRecordSummaryRows instead of
    // each carrying its own.
    auto rows = std::make_shared<TavixRecordSummaryRows>();
    // Height and paint build the face from the same record and the same list widget. They must
    // stay in step, or a row would be measured for other text than it paints.
    return {.height = [](const TavixCheckinRecord& record, int, const QWidget* list) {
                return TavixRecordSummaryRows::height(tavixCheckinRecordFace(record, list), list);
            },
            .paint = [rows](QPainter& painter, const TavixCheckinRecord& record, const PagedListRowState& row) {
                rows->paint(painter, tavixCheckinRecordFace(record, row.list), row.rect, row.list);
            },
            .activate = [open = std::move(open)](const TavixCheckinRecord& record, std::optional<QPoint>) {
                // The id has to remain one path segment. "/" is escaped by default and "." is
                // added to the escaped set, so the id "a/b.c" becomes "a%2Fb%2Ec".
                open(QStringLiteral("/practice/checkin-records/") +
                     QString::fromLatin1(QUrl::toPercentEncoding(record.recordId, {}, ".")));
            },
            .accessibleText = recordSpoken};
}

TavixCheckinHistoryPage::TavixCheckinHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("tavix-checkin-history-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar is handed over as a function and not as finished values, so its texts are looked up
    // in the current language each time it is called.
    frame_ = new CheckinPageFrame([this]() -> AppRefreshAppBar::Params { return {.title = appInlineText(this, "打卡历史", "打卡歷史", "Check-in history"),
                                   .refresh = [this] { return reload(); },
                                   .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh")}; },
                                  kHistoryMaxWidth, [this] { return reload(); });
    layout->addWidget(frame_);
    frame_->centreTitleWhenExpanded();
    connect(frame_, &CheckinPageFrame::localeChanged, this, [this] { render(); });
    // The frame must exist before this point, because render() fills its column. The explicit
    // render() afterwards draws the state the provider has now; the subscription covers later
    // ones.
    categories_ = container_.listen(tavixCheckinHistoryCategoriesProvider, [this] { render(); });
    render();
}

// Drops the cached categories, redraws at once, and finishes only when the new read has ended,
// with data or with an error, so whoever awaits it knows when the refresh is over.
QCoro::Task<> TavixCheckinHistoryPage::reload() {
    const QPointer<TavixCheckinHistoryPage> self(this);
    container_.invalidate(tavixCheckinHistoryCategoriesProvider);
    render();
    // A state change need not be the end of loading, so the state is checked again after each
    // signal, and the provider is read anew each time. `self` is tested first because the page may
    // have been destroyed during the wait, and container_ is a member of it.
    while (self && container_.read(tavixCheckinHistoryCategoriesProvider)->state().isLoading()) {
        auto changed = qCoro(container_.read(tavixCheckinHistoryCategoriesProvider).get(), &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
}

void TavixCheckinHistoryPage::render() {
    QVBoxLayout* column = frame_->resetColumn();
    // The three branches work by adding widgets to `column`; the 0 they return is not used here.
    whenCached(
        container_.read(tavixCheckinHistoryCategoriesProvider)->state(),
        [&](const QList<TavixCheckinHistoryCategory>& categories) {
            if (categories.isEmpty()) {
                auto* empty = new TavixEmptyView(
                    QStringLiteral("history"), appInlineText(this, "还没有打卡记录", "還沒有打卡記錄", "No check-in history"),
                    appInlineText(this, "完成第一次打卡后，可在这里按项目查看历史提交。", "完成第一次打卡後，可在這裡按項目查看歷史提交。",
                                  "After your first check-in, you can browse past submissions here by activity."));
                empty->setMinimumHeight(500);
                column->addWidget(empty);
                return 0;
            }
            column->addWidget(checkinSectionLabel(
                appInlineText(this, "按打卡项目查看", "按打卡項目查看", "Browse by check-in activity"), true));
            QList<QWidget*> cards;
            for (const TavixCheckinHistoryCategory& category : categories) {
                // The page is passed as parent because the card reads its language and theme from
                // it during construction.
                cards.append(new HistoryCategoryCard(container_, category, this));
            }
            column->addWidget(new TavixResponsiveGrid(cards));
            return 0;
        },
        [&](const std::exception_ptr& error) {
            // The retry only invalidates the provider and leaves the redraw to the subscription
            // made in the constructor, whereas reload() also renders and waits.
            column->addWidget(new TavixErrorView(error, [this] { container_.invalidate(tavixCheckinHistoryCategoriesProvider); }));
            return 0;
        },
        [&] {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
}

TavixCheckinProjectHistoryPage::TavixCheckinProjectHistoryPage(ProviderContainer& container, qint64 checkinId,
                                                               std::optional<QString> name, QWidget* parent)
    : QWidget(parent), container_(container), checkinId_(checkinId), name_(std::move(name)) {
    setObjectName(QStringLiteral("tavix-checkin-project-history-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before the subscriptions and before build(): replaceBar() needs a bar to swap out, and
    // build() appends to the layout, so the bar has to be in it already to stay on top.
    bar_ = makeBar();
    layout->addWidget(bar_);
    user_ = container_.listen(currentUserIdProvider, [this] { build(); });
    if (!name_) {
        // Without a name in the address the title waits for the check-in's own.
        appearance_ = container_.listen(checkinAppearanceProvider(checkinId_), [this] { replaceBar(); });
    }
    build();
}

// The title and the tooltip are fixed when a bar is made, so a new name or language needs a new
// bar. It takes the old one's place in the layout, above the list.
void TavixCheckinProjectHistoryPage::replaceBar() {
    QWidget* fresh = makeBar();
    layout()->replaceWidget(bar_, fresh);
    bar_->deleteLater();
    bar_ = fresh;
}

QWidget* TavixCheckinProjectHistoryPage::makeBar() {
    return new AppRefreshAppBar({.title = title(),
                                 .refresh = [this]() -> QCoro::Task<> {
                                     // list_ is looked up when the user refreshes, not when the
                                     // bar is made, so the bar keeps working after build() has put
                                     // another list in place.
                                     if (auto* list = qobject_cast<AppPagedListState*>(list_)) {
                                         return list->refresh();
                                     }
                                     // The caller needs a task to await even without a list, so
                                     // this one finishes at once.
                                     return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
                                 },
                                 .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh")});
}

void TavixCheckinProjectHistoryPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // bar_ is null until the constructor has made it. Both parts are replaced because the bar's
    // texts were fixed in the former language and the list's rows and empty view depend on it too.
    if (event->type() == QEvent::LocaleChange && bar_) {
        replaceBar();
        build();
    }
}

QString TavixCheckinProjectHistoryPage::title() const {
    // The name from the address wins. Without it the check-in's own name is used once it has
    // loaded, and until then the title is just "Submissions". With the name "Run" it is "Run ·
    // Submissions".
    std::optional<QString> shown = name_;
    if (!shown) {
        const std::optional<TavixCheckin>& checkin = container_.read(checkinAppearanceProvider(checkinId_))->state();
        if (checkin) {
            shown = checkin->checkinName;
        }
    }
    const QString submissions = appInlineText(this, "提交记录", "提交紀錄", "Submissions");
    return shown ? *shown + appInlineText(this, " · 提交记录", " · 提交紀錄", " · Submissions") : submissions;
}

void TavixCheckinProjectHistoryPage::build() {
    // Null on the first call, where delete does nothing. Later the old frame goes immediately, so
    // the layout never holds two lists.
    delete listFrame_;
    const QString userId = *container_.read(currentUserIdProvider);
    // These locals are copied into the loader and key closures, which therefore do not reach back
    // into the page.
    const CheckinReads reads = checkinReads(container_);
    const qint64 checkinId = checkinId_;
    AppPagedList<TavixCheckinRecord>::Params params;
    // The user is part of the query, so two accounts that open the same check-in have different
    // queries. The subscription to the current user calls build() to put a new id in here.
    params.query = Json{{"user", json::toStd(userId)}, {"checkinId", checkinId}};
    params.cacheNamespace = QStringLiteral("checkin-records");
    // The key is made per page: the first argument pair for check-in 42 and page 1 is {42, 1}.
    params.legacySnapshotKey = [checkinId](int page) {
        return tavixSnapshotKey(QStringLiteral("listCheckinRecords"), familyKeyText(TavixCheckinPageKey{checkinId, page}));
    };
    params.loadPage = [reads, checkinId](int page) { return checkinRecordsListPage(reads, checkinId, page); };
    params.itemKey = [](const TavixCheckinRecord& record) { return record.recordId; };
    params.itemPainter = tavixCheckinRecordRows([this](QString path) {
        // Looked up at the tap, because build() also runs from the constructor, when the page may
        // not yet sit inside a RouterView.
        if (RouterView* view = RouterView::of(this)) {
            view->router().push(path);
        }
    });
    params.emptyView = [this] {
        return new TavixEmptyView(QStringLiteral("history"),
                                  appInlineText(this, "还没有此项目的打卡记录", "還沒有此項目的打卡記錄", "No history for this activity"),
                                  appInlineText(this, "完成该项目的第一次打卡后，历史提交会显示在这里。",
                                                "完成該項目的第一次打卡後，歷史提交會顯示在這裡。",
                                                "History will appear here after your first check-in for this activity."));
    };
    auto* list = new AppPagedList<TavixCheckinRecord>(std::move(params));
    list->setObjectName(QStringLiteral("checkin-records"));
    list_ = list;
    listFrame_ = new AdaptiveContentFrame(list, kHistoryMaxWidth);
    layout()->addWidget(listFrame_);
    // The constructor installs a QVBoxLayout, which makes this cast valid. The stretch gives the
    // list all the height the bar leaves.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(listFrame_, 1);
}

}  // namespace verdane
