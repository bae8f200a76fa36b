/*
 * Builds a grid of four metric tiles for one user's profile, in four columns or two depending on
 * width and text scale. The values come from the profile handed over at construction, except the
 * service points, which are read from a provider whenever the tiles are built. A provider change
 * and a change of column count both go through arrange(), which throws the old tiles away and
 * builds new ones from metrics(), so no tile is updated in place. Clicking a tile's icon or help
 * button opens a dialog anchored to that button, and the dialog may offer a link that pushes a
 * route.
 */
#include "features/profile/presentation/widgets/profile_points_card.h"

#include "core/json/json.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/profile/application/service_points_provider.h"
#include "features/profile/presentation/widgets/profile_icons.h"
#include "features/profile/presentation/widgets/profile_info_rows.h"
#include "features/profile/presentation/widgets/profile_point_icon_row.h"
#include "features/profile/presentation/widgets/profile_point_value.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

QString profileTotalPoints(const UserProfile& profile) {
    // A balance that is present wins even when it is zero, giving "0.00". Without one, a missing
    // part counts as 0: permanent 10.5 and no limited balance give "10.50".
    const double total = profile.balance ? *profile.balance
                                         : profile.permanentBalance.value_or(0) + profile.limitedBalance.value_or(0);
    return QString::number(total, 'f', 2);
}

QString profileNumberText(const std::optional<ProfileNumber>& value) {
    if (!value) {
        return QStringLiteral("0");
    }
    if (const qint64* integer = std::get_if<qint64>(&*value)) {
        return QString::number(*integer);
    }
    const double real = std::get<double>(*value);
    // The shortest text that reads back as the same double: 2.5 stays "2.5", while 3.0 comes out
    // as "3" and gets its ".0" below. Text with an exponent, such as "1e+20", is left alone, since
    // a suffix there would spoil the number.
    QString text = QString::number(real, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

// At text scale 1 the limit is 416 pixels: 416 gives 4 columns, 415 gives 2. At scale 1.5 it rises
// to 624, so larger text falls back to two columns sooner.
int profilePointColumns(double width, double textScale) { return width >= 4 * 104 * textScale ? 4 : 2; }

ProfilePointsCard::ProfilePointsCard(ProviderContainer& container, UserProfile profile, QWidget* parent)
    : QWidget(parent), container_(container), profile_(std::move(profile)), grid_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("profile-points-card"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    // The service points text is fixed into a label when its tile is built, so a change in the
    // provider has to rebuild the tiles to become visible.
    servicePoints_ = container_.listen(servicePointsProvider, [this] {
        columns_ = 0;
        arrange();
    });
    // Fills the grid before the parent has laid the card out. The width may still change, and
    // resizeEvent() then rebuilds if the column count differs.
    arrange();
}

QString ProfilePointsCard::servicePointsText() const {
    const std::shared_ptr<ServicePointsRead> read = container_.read(servicePointsProvider);
    const Json* summary = cachedValueOrNull(read->state());
    // With no cached value, or one without a "total", the tile shows a dash instead of a zero that
    // could be taken for a real amount.
    if (!summary || !summary->is_object() || !summary->contains("total")) {
        return QStringLiteral("—");
    }
    const Json& total = summary->at("total");
    if (total.is_string()) {
        return json::toQt(total.get<std::string>());
    }
    // Integers must be tested before the general number check, which accepts them too. This way 12
    // shows as "12" and 12.0 as "12.0"; in the other order both would become doubles.
    if (total.is_number_integer()) {
        return profileNumberText(ProfileNumber(total.get<qint64>()));
    }
    if (total.is_number()) {
        return profileNumberText(ProfileNumber(total.get<double>()));
    }
    // Reached when "total" has another type, such as null or a boolean.
    return QStringLiteral("—");
}

QList<ProfilePointsCard::Metric> ProfilePointsCard::metrics() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const auto theme = AppTheme::of(this);
    // A theme without a valid tertiary colour uses its secondary one for the service points icon.
    const QColor tertiary = theme->scheme.tertiary.isValid() ? theme->scheme.tertiary : theme->scheme.secondary;
    // The order here is the order of the tiles. The first field becomes part of the slot's object
    // name, for example "profile-points-metric-slot". The referral entry has an empty route, which
    // makes showDescription() leave out the details link.
    return {
        {QStringLiteral("points"), appInlineText(this, "点数", "點數", "Points"), profileTotalPoints(profile_),
         profile_icons::toll, QColor(0xFF, 0xC1, 0x07),
         appInlineText(this, "在Verdane App中购买服务的通用货币，如可用于使用智能体、购买课程，实时结算。",
                       "在Verdane App中購買服務的通用貨幣，如可用於使用智能體、購買課程，即時結算。",
                       "Universal currency in Verdane App for purchasing services such as AI agents and courses. "
                       "Settled in real-time."),
         appInlineText(this, "查看点数详情", "查看點數詳情", "View points details"), QStringLiteral("/profile/points")},
        {QStringLiteral("credits"), appInlineText(this, "学分", "學分", "Credits"), profileNumberText(profile_.credits),
         profile_icons::school, QColor(0x21, 0x96, 0xF3),
         appInlineText(this, "所有课程已结算学分的总和；每份作业取跨期最高正式成绩。",
                       "所有課程已結算學分的總和；每份作業採計跨期最高正式成績。",
                       "Total settled credits across all courses. Each assignment contributes its highest published "
                       "grade across terms."),
         appInlineText(this, "查看学分明细", "查看學分明細", "View credit details"), QStringLiteral("/practice/credits")},
        {QStringLiteral("service"), courseServiceText(texts, QStringLiteral("points")), servicePointsText(),
         profile_icons::volunteer, tertiary, courseServiceText(texts, QStringLiteral("pointsNote")),
         courseServiceText(texts, QStringLiteral("viewLedger")), QStringLiteral("/practice/service-points")},
        {QStringLiteral("referral"), appInlineText(this, "贡献值", "貢獻值", "Referral"),
         profileNumberText(profile_.referralCreditsTotal), profile_icons::group, QColor(0x4C, 0xAF, 0x50),
         appInlineText(this, "通过本用户邀请码注册的用户的学分总和，每周结算。",
                       "透過本用戶邀請碼註冊的用戶的學分總和，每週結算。",
                       "Total credits from users who registered with your referral code. Settled weekly."),
         QString(), QString()},
    };
}

void ProfilePointsCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilding deletes and recreates the tiles, so it is done only when the column count really
    // changes, not on each step of a resize.
    if (profilePointColumns(event->size().width(), profileTextScale(this)) != columns_) {
        arrange();
    }
}

void ProfilePointsCard::arrange() {
    // Set before the tiles are placed, because the row and column sums below divide by it. It is
    // also what resizeEvent() compares against.
    columns_ = profilePointColumns(width(), profileTextScale(this));
    // takeAt() only detaches the item from the layout. The tile widget and the layout item are
    // separate objects and both must be deleted here, or the old tiles would stay on the card. The
    // loop ends when takeAt() returns null.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor secondary = appThemeSecondaryTextColor(this, QColor(0xBD, 0xBD, 0xBD));
    int index = 0;
    for (const Metric& metric : metrics()) {
        auto* slot = new QWidget;
        slot->setObjectName(QStringLiteral("profile-") + metric.slot + QStringLiteral("-metric-slot"));
        auto* column = new QVBoxLayout(slot);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(2);
        auto* iconRow = new ProfilePointIconRow(metric.label, verdaneGlyphIcon(metric.icon, metric.color, 32),
                                                verdaneGlyphIcon(0xE8FD, secondary, 18), metric.description);
        QToolButton* icon = iconRow->icon();
        QToolButton* help = iconRow->help();
        // The metric is captured by value because the list from metrics() is gone once arrange()
        // returns, long before a click.
        connect(icon, &QToolButton::clicked, this, [this, metric, icon] { showDescription(metric, icon); });
        connect(help, &QToolButton::clicked, this, [this, metric, help] { showDescription(metric, help); });
        column->addWidget(iconRow);
        column->addWidget(profilePointValueSlot(metric.label, metric.value));
        auto* label = new QLabel(metric.label);
        // Unlike the slot's object name, this one contains the translated label and so differs
        // between languages.
        label->setObjectName(QStringLiteral("profile-point-label-") + metric.label);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(appThemeSecondaryTextColor(this, {}).name()));
        setAppTextStyle(label, AppTextStyle::bodySmall);
        column->addWidget(label);
        // Fills row by row: the fourth tile (index 3) lands in row 1, column 1 with two columns,
        // and in row 0, column 3 with four. Adding the slot to the grid also makes it a child of
        // the card.
        grid_->addWidget(slot, index / columns_, index % columns_);
        ++index;
    }
    // Goes over four columns even when two are in use, since a stretch outlives the removed tiles.
    // After going from four to two, columns 2 and 3 would otherwise still claim half the width.
    for (int c = 0; c < 4; ++c) {
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    }
}

void ProfilePointsCard::showDescription(const Metric& metric, QWidget* anchor) {
    QWidget* page = this;
    tasks_.start(showAppAnchoredDialog(
        this,
        [metric, page] {
            auto* holder = new QWidget;
            QList<QAbstractButton*> actions;
            if (!metric.route.isEmpty()) {
                auto* link = new QPushButton(metric.linkText);
                link->setObjectName(QStringLiteral("profile-point-details-link"));
                // The holder is the connection's context, so the link stops working with the
                // dialog. The route is copied into the handler.
                QObject::connect(link, &QPushButton::clicked, holder, [holder, page, route = metric.route] {
                    // The router view is looked up from the card, which stays in the page, and
                    // before the dialog is dismissed. The push comes last and is skipped when
                    // there is no view.
                    RouterView* view = RouterView::of(page);
                    dismissAppDialog(holder);
                    if (view) {
                        view->router().push(route);
                    }
                });
                actions.push_back(link);
            }
            auto* gotIt = new QPushButton(appInlineText(page, "知道了", "知道了", "Got it"));
            QObject::connect(gotIt, &QPushButton::clicked, holder, [holder] { dismissAppDialog(holder); });
            actions.push_back(gotIt);
            auto* text = new QLabel(metric.description);
            text->setWordWrap(true);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new AppAdaptiveAlertDialog(
                {.title = AppDialogTitle(metric.label), .content = text, .actions = actions}));
            return holder;
        },
        {.anchor = anchor}));
}

}  // namespace verdane
