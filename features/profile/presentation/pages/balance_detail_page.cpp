/*
 * Shows the points overview, the filter chips and the ledger as one scrolling list whose first
 * three rows are header widgets. Overview changes come in through a provider subscription and
 * redraw that header, and the whole list is made anew only when the header's height changes or the
 * user does. A filter click keeps the list and gives it new parameters. The chosen filter and the
 * set of open entries live in the page, so the list's callbacks ask the page for them.
 */
#include "features/profile/presentation/pages/balance_detail_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/messages/feature_error.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/pages/balance_ledger_row.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

// Fits one ledger page to what the list expects. The pointer and the filter are held by value, so
// the read can finish after the page or its filter has changed.
QCoro::Task<AppListPage<BalanceLedgerEntry>> balanceLedgerPage(std::shared_ptr<UserApiService> api,
                                                               std::optional<QString> filter, int page) {
    auto reading = readBalanceLedger(std::move(api), {.changeType = filter, .page = page});
    BalanceLedgerPage read = co_await std::move(reading);
    co_return AppListPage<BalanceLedgerEntry>{.items = std::move(read.content), .isLast = read.last};
}

// The key becomes the object name, by which a widget can be found; without one the name stays
// unset. Wrapping makes a label's height depend on its width.
QLabel* balanceLabel(const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

QWidget* balanceCard(QWidget* child, const QString& key = {}) {
    auto* card = new AppAdaptiveContentPanel(child, {.radii = AppCornerRadii::all(16)});
    if (!key.isEmpty()) {
        card->setObjectName(key);
    }
    return card;
}

}  // namespace

// Rounds to two decimals, formats for the app's language and drops trailing zeros: 12.5 becomes
// "12.50" and then "12.5" with an English locale. With signedForm a positive amount gets a plus,
// while a negative one has its minus from the locale.
QString balanceAmountText(const QWidget* context, double amount, bool signedForm) {
    const QLocale locale(AppLocalizations::of(context).localeName());
    const double rounded = std::round(amount * 100) / 100;
    QString text = locale.toString(rounded, 'f', 2);
    const QString point = locale.decimalPoint();
    // The zeros are cut only as far as the decimal point, so those of the whole part stay:
    // "100.00" becomes "100." and, with the point removed below, "100".
    while (text.contains(point) && text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(point)) {
        text.chop(point.size());
    }
    // Tests the rounded value, so -0.004, which rounds to a negative zero, is shown as a plain
    // zero without a sign.
    if (rounded == 0) {
        return locale.toString(0);
    }
    return signedForm && rounded > 0 ? QStringLiteral("+") + text : text;
}

// The width is the one left for the tiles, not the page's: 928 gives 4 a row, 868 gives 2 and 528
// gives 1.
int balanceTilesPerRow(double width) { return width >= 900 ? 4 : (width >= 540 ? 2 : 1); }

BalanceDetailPage::BalanceDetailPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("balance-detail-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar refreshes through the list, which got refreshAction as its onRefresh. The guard
    // covers a page that is gone by then, and the empty coroutine gives the caller a finished task
    // to wait for.
    auto* bar = new AppRefreshAppBar({.title = appInlineText(this, "点数详情", "點數詳情", "Points details"),
                                      .refresh =
                                          [self = guardOf(this)]() -> QCoro::Task<> {
                                              if (self && self->list_) {
                                                  return self->list_->refresh();
                                              }
                                              return []() -> QCoro::Task<> { co_return; }();
                                          },
                                      .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh")});
    layout->addWidget(bar);
    // The list measures its header rows when it is made: an overview of another height makes it anew.
    overviewRead_ = container_.listen(balanceOverviewProvider, [this] { overviewChanged(); });
    // Another user needs another ledger query, so the list is rebuilt, which also redraws the
    // overview.
    user_ = container_.listen(currentUserIdProvider, [this] { buildList(); });
    buildList();
}

void BalanceDetailPage::overviewChanged() {
    // The height is taken before the redraw for the comparison below; -1 stands for no overview
    // yet.
    const int before = overview_ ? overview_->sizeHint().height() : -1;
    renderOverview();
    // An equal height keeps the list, and with it the loaded entries and the scroll position.
    if (overview_ && overview_->sizeHint().height() != before) {
        buildList();
    }
}

// The breakdown tiles follow the width: another count a row lays them out again.
void BalanceDetailPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Zero is skipped, so nothing is laid out again before renderOverview has set a count. The
    // width formula must match the one in renderOverview: if the two disagreed, each resize would
    // redraw the overview. A page 960 wide leaves 928 and gets 4 tiles a row; beyond 1180 the
    // width no longer counts.
    if (tilesPerRow_ != 0 && balanceTilesPerRow(std::min(width(), 1180) - 32) != tilesPerRow_) {
        overviewChanged();
    }
}

// The chips stay (a clicked chip keeps the focus): only their checked states and the ledger's query change.
void BalanceDetailPage::setFilter(std::optional<QString> changeType) {
    filter_ = std::move(changeType);
    // Rebuilds the object name given in buildList, such as "balance-filter-EARN", with "ALL"
    // standing for no filter.
    const QString chosen = QStringLiteral("balance-filter-") + filter_.value_or(QStringLiteral("ALL"));
    // Every chip is set, the clicked one included: a checkable button flips itself on a click, so
    // clicking the chosen chip again would otherwise leave none checked.
    for (QPushButton* chip : chips_->findChildren<QPushButton*>()) {
        chip->setChecked(chip->objectName() == chosen);
    }
    // The new parameters carry no headers, which buildList alone adds. Making them also closes the
    // open entries.
    ledger_->setParams(ledgerParams());
}

QCoro::Task<> BalanceDetailPage::refreshAction() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    container->invalidate(balanceOverviewProvider);
    // Reading right after the invalidation asks for the overview at once. Its result is not waited
    // for here; it reaches the page through overviewChanged.
    container->read(balanceOverviewProvider);
    // The local pointer keeps the controller alive during the wait. The profile is loaded as well
    // because it carries balances of its own.
    const std::shared_ptr<ProfileController> profile = container->read(profileControllerProvider);
    auto loading = profile->loadUserProfile();
    co_await std::move(loading);
}

void BalanceDetailPage::buildList() {
    if (list_) {
        layout()->removeWidget(list_);
        // Deletion waits for the event loop, so the old list is still valid for code that is
        // running in it at this moment.
        list_->deleteLater();
    }
    overview_ = new QWidget;
    overview_->setObjectName(QStringLiteral("balance-overview"));
    new QVBoxLayout(overview_);
    overview_->layout()->setContentsMargins(0, 0, 0, 0);
    // Must run before the list is made, as the list measures its headers then; an empty overview
    // would be measured at the wrong height.
    renderOverview();
    auto* heading = balanceLabel(appInlineText(this, "点数流水", "點數流水", "Points activity"));
    setAppTextStyle(heading, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("balance-filter-row"));
    auto* chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, std::optional<QString>> chips[] = {
        {appInlineText(this, "全部", "全部", "All"), std::nullopt},
        {appInlineText(this, "获得", "獲得", "Earned"), QStringLiteral("EARN")},
        {appInlineText(this, "消费", "消費", "Spent"), QStringLiteral("SPEND")},
        {appInlineText(this, "退款", "退款", "Refunded"), QStringLiteral("REFUND")},
        {appInlineText(this, "到期", "到期", "Expired"), QStringLiteral("EXPIRE")},
    };
    for (const auto& [text, value] : chips) {
        auto* chip = new QPushButton(text);
        chip->setObjectName(QStringLiteral("balance-filter-") + value.value_or(QStringLiteral("ALL")));
        chip->setCheckable(true);
        // Taken from filter_ rather than fixed to the first chip, so the choice survives a rebuild
        // of the list.
        chip->setChecked(value == filter_);
        connect(chip, &QPushButton::clicked, this, [this, value] { setFilter(value); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    AppPagedList<BalanceLedgerEntry>::Params params = ledgerParams();
    // The order here is the order on the page: overview, heading, chips, then the ledger entries.
    params.headers = {overview_, heading, chips_};
    auto* list = new AppPagedList<BalanceLedgerEntry>(std::move(params));
    list->setObjectName(QStringLiteral("balance-ledger-list"));
    // Both members point to the same list: setFilter uses ledger_ to hand over typed parameters,
    // and the rest of the page uses list_.
    ledger_ = list;
    list_ = list;
    layout()->addWidget(list_);
    // The list takes all the height that the bar leaves.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(list_, 1);
}

// Puts together the query, the loader and the row callbacks for the current filter. It is used
// both for a new list and for a filter change, and it has a side effect: the set of open entries
// is emptied.
AppPagedList<BalanceLedgerEntry>::Params BalanceDetailPage::ledgerParams() {
    const std::shared_ptr<UserApiService> api = container_.read(userApiServiceProvider);
    const QString userId = *container_.read(currentUserIdProvider);
    // The loader captures this copy and not the member, so a page still being loaded keeps the
    // filter it was asked for, even after filter_ has changed.
    const std::optional<QString> filter = filter_;
    AppPagedList<BalanceLedgerEntry>::Params params;
    // User and filter together tell one ledger from another; no filter is written as null.
    params.query = Json{{"user", json::toStd(userId)},
                        {"changeType", filter ? Json(json::toStd(*filter)) : Json()}};
    params.cacheNamespace = QStringLiteral("balance-ledger");
    params.legacySnapshotKey = [filter](int page) {
        return QStringLiteral("balance-ledger:") + BalanceLedgerQuery{.changeType = filter, .page = page}.toString();
    };
    params.loadPage = [api, filter](int page) { return balanceLedgerPage(api, filter, page); };
    // toggleEntry looks a row up by this same decimal text, so the two have to change together.
    params.itemKey = [](const BalanceLedgerEntry& entry) { return QString::number(entry.logId); };
    // A new list shows every entry closed.
    open_.clear();
    // Height, painting and spoken text each ask entryOpen for the state. They must agree, because
    // a row measured as closed but painted as open would not fit its space.
    params.itemPainter = {
        .height = [this](const BalanceLedgerEntry& entry, int width, const QWidget* list) {
            return ledgerRows_.height(list, entry, entryOpen(entry.logId), width);
        },
        .paint = [this](QPainter& painter, const BalanceLedgerEntry& entry,
                        const PagedListRowState& row) { ledgerRows_.paint(painter, entry, entryOpen(entry.logId), row); },
        .activate = [this](const BalanceLedgerEntry& entry, std::optional<QPoint>) { toggleEntry(entry.logId); },
        .accessibleText = [this](const BalanceLedgerEntry& entry, const QWidget* list) {
            return balanceLedgerRowSpoken(list, entry, entryOpen(entry.logId));
        }};
    params.emptyView = [this] {
        auto* text = balanceLabel(appInlineText(this, "暂无点数流水", "暫無點數流水", "No points activity yet"),
                                  QStringLiteral("balance-ledger-empty"));
        text->setAlignment(Qt::AlignCenter);
        return balanceCard(text);
    };
    // The list may call this after the page is gone; the guard then answers with a finished task.
    params.onRefresh = [self = guardOf(this)]() -> QCoro::Task<> {
        return self ? self->refreshAction() : []() -> QCoro::Task<> { co_return; }();
    };
    return params;
}

void BalanceDetailPage::renderOverview() {
    // A provider change can arrive before buildList has made the overview.
    if (!overview_) {
        return;
    }
    QLayout* box = overview_->layout();
    // A layout item taken out belongs to the caller and does not delete its widget, so both are
    // deleted, the widget first because it is reached through the item.
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto theme = AppTheme::of(this);
    const AsyncValue<BalanceOverview> value = container_.read(balanceOverviewProvider)->state();
    // One of three callbacks fills the emptied box: for a value, for an error, or for a read
    // without either yet. The zeros they return carry no meaning and only give them a common
    // return type.
    whenCached(
        value,
        [&](const BalanceOverview& overview) {
            auto* available = new QWidget;
            auto* row = new QHBoxLayout(available);
            auto* icon = new QLabel;
            icon->setPixmap(verdaneGlyphIcon(0xEF63, theme->scheme.primary, 28).pixmap(28, 28));
            row->addWidget(icon);
            row->addWidget(balanceLabel(appInlineText(this, "可用点数", "可用點數", "Available points")), 1);
            auto* amount = balanceLabel(balanceAmountText(this, overview.availableBalance),
                                        QStringLiteral("available-balance-value"));
            setAppTextStyle(amount, AppTextStyle::headlineLarge, AppTextStyleChange{.weight = 700});
            row->addWidget(amount);
            box->addWidget(balanceCard(available, QStringLiteral("balance-available-card")));
            auto* breakdown = balanceLabel(appInlineText(this, "余额组成", "餘額組成", "Balance breakdown"));
            setAppTextStyle(breakdown, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
            box->addWidget(breakdown);
            auto* tiles = new QWidget;
            tiles->setObjectName(QStringLiteral("balance-breakdown"));
            auto* grid = new QGridLayout(tiles);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(10);
            // The page margin of 32 is taken off and wide pages are capped, as in resizeEvent,
            // which compares its own count with the one stored on the next line.
            const int perRow = balanceTilesPerRow(std::min(width(), 1180) - 32);
            tilesPerRow_ = perRow;
            const std::tuple<QString, double, char32_t> parts[] = {
                {appInlineText(this, "总点数", "總點數", "Total points"), overview.balance, 0xE850},
                {appInlineText(this, "永久点数", "永久點數", "Permanent points"), overview.permanentBalance, 0xEB3D},
                {appInlineText(this, "限时点数", "限時點數", "Limited-time points"), overview.limitedBalance, 0xEA5B},
                {appInlineText(this, "业务预占", "業務預佔", "Reserved"), overview.reservedBalance, 0xE897},
            };
            int index = 0;
            for (const auto& [label, number, glyph] : parts) {
                auto* tile = new QWidget;
                auto* column = new QVBoxLayout(tile);
                auto* tileIcon = new QLabel;
                tileIcon->setPixmap(verdaneGlyphIcon(glyph, theme->scheme.primary, 22).pixmap(22, 22));
                column->addWidget(tileIcon);
                auto* text = balanceLabel(balanceAmountText(this, number));
                setAppTextStyle(text, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
                column->addWidget(text);
                column->addWidget(balanceLabel(label));
                // Fills the grid row by row: with 2 a row, index 2 goes to row 1, column 0, and
                // index 3 to row 1, column 1.
                grid->addWidget(balanceCard(tile), index / perRow, index % perRow);
                ++index;
            }
            box->addWidget(tiles);
            auto* scheduleHeading = balanceLabel(
                appInlineText(this, "限时点数到期明细", "限時點數到期明細", "Limited-time expiry schedule"));
            setAppTextStyle(scheduleHeading, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
            box->addWidget(scheduleHeading);
            // The heading above stays even without entries; this card then takes the place of the
            // loop's cards.
            if (overview.expiringBalances.isEmpty()) {
                box->addWidget(balanceCard(balanceLabel(appInlineText(this, "当前没有会到期的限时点数",
                                                                      "目前沒有會到期的限時點數",
                                                                      "You have no limited-time points due to expire")),
                                           QStringLiteral("balance-no-expiry")));
            }
            // One card for each expiring amount, in the order received. The date in the first line
            // is the service's own text, while the moment below it is formatted for the app's
            // language.
            for (const ExpiringBalance& each : overview.expiringBalances) {
                auto* card = new QWidget;
                auto* cardRow = new QHBoxLayout(card);
                auto* texts = new QVBoxLayout;
                texts->addWidget(balanceLabel(AppLocalizations::of(this).pick(
                    each.expiresOn + QStringLiteral(" 当天仍可使用"), each.expiresOn + QStringLiteral(" 當天仍可使用"),
                    QStringLiteral("Usable through ") + each.expiresOn)));
                texts->addWidget(balanceLabel(formatLocalizedDateTime(AppLocalizations::of(this), each.expiresAt)));
                cardRow->addLayout(texts, 1);
                auto* amount = balanceLabel(balanceAmountText(this, each.amount));
                setAppTextStyle(amount, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
                cardRow->addWidget(amount);
                box->addWidget(balanceCard(card, QStringLiteral("balance-expiry-card")));
            }
            // Names the time zone from the overview, since the dates above follow the service's
            // business day and not the device's clock.
            auto* footnote = balanceLabel(AppLocalizations::of(this).pick(
                QStringLiteral("限时点数按 %1 业务日期结算，所示日期当天 24:00 到期。").arg(overview.timezone),
                QStringLiteral("限時點數按 %1 業務日期結算，所示日期當天 24:00 到期。").arg(overview.timezone),
                QStringLiteral("Limited-time points use %1 business dates and expire at midnight after the displayed "
                               "date.")
                    .arg(overview.timezone)),
                QStringLiteral("balance-footnote"));
            setAppTextStyle(footnote, AppTextStyle::bodySmall);
            box->addWidget(footnote);
            return 0;
        },
        [&](const std::exception_ptr& error) {
            auto* card = new QWidget;
            auto* column = new QVBoxLayout(card);
            auto* text = balanceLabel(featureError(AppLocalizations::of(this), error),
                                      QStringLiteral("balance-overview-error"));
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
            auto* retry = new QPushButton(verdaneGlyphIcon(0xE5D5, theme->scheme.primary, 18),
                                          appInlineText(this, "重试", "重試", "Retry"));
            retry->setFlat(true);
            // The button only invalidates the provider; the new state is drawn by overviewChanged,
            // through the subscription made in the constructor.
            connect(retry, &QPushButton::clicked, this, [this] { container_.invalidate(balanceOverviewProvider); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
            box->addWidget(balanceCard(card));
            return 0;
        },
        [&] {
            // Takes the overview's place while there is neither a value nor an error. Its height
            // differs from the full overview's as a rule, so the list is then usually rebuilt when
            // the value arrives.
            box->addWidget(balanceCard(new QuietReadPlaceholder));
            return 0;
        });
}

bool BalanceDetailPage::entryOpen(qint64 logId) const { return open_.contains(logId); }

void BalanceDetailPage::toggleEntry(qint64 logId) {
    // The removal reports whether the id was there, so a failed removal means the entry was closed
    // and is now opened.
    if (!open_.remove(logId)) {
        open_.insert(logId);
    }
    const QString key = QString::number(logId);
    const std::vector<PagedListEntry>& entries = list_->model()->entries();
    for (int position = 0; position < int(entries.size()); ++position) {
        // Only the matching row is told to update, and the search ends there. If the list no
        // longer holds the entry, the loop ends without a redraw, though its open state has still
        // changed.
        if (entries[position].key == key) {
            list_->itemLookChanged(position);
            return;
        }
    }
}

}  // namespace verdane
