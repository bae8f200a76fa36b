/*
 * Builds a menu behind an anchor button and ties its entries to the current user's quote
 * controller. Choosing an entry closes the menu and then starts a coroutine in tasks_, except that
 * the daily entry first checks whether it has a price to start with. followUser() swaps the
 * controller when the user id changes, and the controller's changed signal leads to sync(), which
 * rewrites the daily line and the enabled states. busy_ is set while a daily review is being
 * started and locks the anchor and both review entries.
 */
#include "features/coffee/presentation/widgets/coffee_menu_button.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_typography.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/coffee_start.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/presentation/widgets/search_action_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QPushButton* coffeeMenuEntry(QWidget* leading, QWidget* text, const QString& key) {
    auto* entry = new QPushButton;
    entry->setObjectName(key);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setMinimumHeight(48);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    // Both widgets cover the entry, so they must let the mouse through for the button to be
    // clicked.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addWidget(text, 1);
    return entry;
}

QLabel* coffeeEntryTitle(const QString& text) {
    auto* label = new QLabel(text);
    setAppTextStyle(label, AppTextStyle::labelLarge);
    return label;
}

QLabel* coffeeGlyph(QWidget* context, char32_t glyph) {
    auto* label = new QLabel;
    // The colour is fixed into the pixmap when the entry is built. The 28 wide box around the 24
    // wide glyph matches CoffeeSearchIcon, so the titles of those entries start at the same place.
    label->setPixmap(verdaneGlyphIcon(glyph, AppTheme::of(context)->scheme.onSurfaceVariant, 24).pixmap(24, 24));
    label->setFixedSize(28, 28);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* coffeeMenuDivider() {
    auto* box = new QWidget;
    // The height is the 4 above, the line of 1 and the 4 below: 9.
    box->setFixedHeight(9);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    layout->addWidget(line);
    return box;
}

}  // namespace

CoffeeMenuButton::CoffeeMenuButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new AppMenuController(this)) {
    setObjectName(QStringLiteral("coffee-menu-button"));
    const AppLocalizations texts = AppLocalizations::of(parent ? parent : this);

    pro_ = coffeeMenuEntry(new CoffeeSearchIcon, coffeeEntryTitle(featureText(texts, QStringLiteral("zavoPro"))),
                           QStringLiteral("coffee-menu-pro"));
    connect(pro_, &QPushButton::clicked, this, [this] {
        controller_->close();
        tasks_.start(openCoffeeProPage(this, container_));
    });

    auto* dailyText = new QWidget;
    auto* dailyColumn = new QVBoxLayout(dailyText);
    dailyColumn->setContentsMargins(0, 0, 0, 0);
    dailyColumn->setSpacing(2);
    dailyColumn->addWidget(coffeeEntryTitle(featureText(texts, QStringLiteral("zavoDaily"))));
    dailyLine_ = new QLabel;
    dailyLine_->setObjectName(QStringLiteral("coffee-menu-daily-line"));
    dailyLine_->setWordWrap(true);
    setAppTextStyle(dailyLine_, AppTextStyle::bodySmall);
    dailyColumn->addWidget(dailyLine_);
    daily_ = coffeeMenuEntry(coffeeCupIcon(24), dailyText, QStringLiteral("coffee-menu-daily"));
    connect(daily_, &QPushButton::clicked, this, &CoffeeMenuButton::activateDaily);

    search_ = coffeeMenuEntry(coffeeGlyph(this, coffee_icons::search),
                              coffeeEntryTitle(texts.pick(QStringLiteral("搜索行为"), QStringLiteral("搜尋行為"),
                                                          QStringLiteral("Search Actions"))),
                              QStringLiteral("verdane-record-search"));
    connect(search_, &QPushButton::clicked, this, [this] {
        controller_->close();
        tasks_.start(search());
    });

    history_ = coffeeMenuEntry(coffeeGlyph(this, coffee_icons::history),
                               coffeeEntryTitle(featureText(texts, QStringLiteral("zavo记录"))),
                               QStringLiteral("coffee-menu-history"));
    connect(history_, &QPushButton::clicked, this, [this] {
        controller_->close();
        tasks_.start(openCoffeeHistoryPage(this, container_));
    });

    const QString tooltip = featureText(texts, QStringLiteral("zavo与搜索"));
    // The builder fills anchor_, which sync() uses without a null check, so it has to have run
    // before followUser() is called at the end of this constructor.
    menu_ = new AppToolbarMenu(
        {pro_, daily_, coffeeMenuDivider(), search_, coffeeMenuDivider(), history_},
        [this, tooltip](AppToolbarMenu*, AppMenuController*) {
            anchor_ = new QToolButton;
            anchor_->setObjectName(QStringLiteral("coffee-menu-anchor"));
            anchor_->setToolTip(tooltip);
            anchor_->setAccessibleName(tooltip);
            anchor_->setAutoRaise(true);
            anchor_->setFixedSize(48, 48);
            anchor_->setFocusPolicy(Qt::StrongFocus);
            auto* icon = new CoffeeSearchIcon(anchor_);
            // Centres the icon of 28 in the button of 48: (48 - 28) / 2 = 10.
            icon->move(10, 10);
            connect(anchor_, &QToolButton::clicked, this, &CoffeeMenuButton::pressAnchor);
            return static_cast<QWidget*>(anchor_);
        },
        {.controller = controller_, .alignment = Qt::AlignBottom | Qt::AlignRight, .width = 260}, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(menu_);

    userWatch_ = container_.listen(currentUserIdProvider, [this] { followUser(); });
    // Creates the first controller without waiting for a user change. sync(), pressAnchor() and
    // activateDaily() all rely on quote_ being set.
    followUser();
}

CoffeeMenuButton::~CoffeeMenuButton() {
    if (quote_) {
        quote_->dispose();
    }
}

// Makes sure quote_ belongs to the current user. A notification with an unchanged id keeps the
// controller and the price it holds; a changed id replaces it, so one account's quote is not
// carried over to the next.
void CoffeeMenuButton::followUser() {
    const QString user = *container_.read(currentUserIdProvider);
    if (quote_ && user == user_) {
        return;
    }
    if (quote_) {
        quote_->dispose();
        // Deletion waits for the event loop, so a controller whose code is still on the call stack
        // is not destroyed beneath it.
        quote_->deleteLater();
    }
    user_ = user;
    quote_ = makeCoffeeQuoteController(container_, this);
    connect(quote_, &CoffeeQuoteController::changed, this, &CoffeeMenuButton::sync);
    // Replaces the former user's daily line with the new controller's state at once.
    sync();
}

QString CoffeeMenuButton::dailyLine() const { return dailyLine_->text(); }

void CoffeeMenuButton::sync() {
    const CoffeeQuoteView view = quote_->view();
    dailyLine_->setText(coffeeDailyEntryLine(AppLocalizations::of(this), view));
    anchor_->setEnabled(!busy_);
    pro_->setEnabled(!busy_);
    // The entry stays enabled after a failed quote, because activateDaily() then uses the click to
    // ask again. Loading, no actions today, or a quote that is not ready disable it: with a quote
    // present and ready false, the last term blocks the click.
    daily_->setEnabled(!busy_ && !view.loading && !view.noActionsToday && !(view.quote && !view.ready));
}

void CoffeeMenuButton::pressAnchor() {
    if (controller_->isOpen()) {
        controller_->close();
        return;
    }
    // The request goes out before the menu opens, so the menu does not start from a price left
    // over from an earlier opening without a new one being asked for.
    quote_->select(std::nullopt, true);
    controller_->open();
}

void CoffeeMenuButton::activateDaily() {
    const CoffeeQuoteView view = quote_->view();
    // Without a usable price the click becomes a retry. The menu stays open, so the daily line can
    // show the outcome.
    if (view.failed || !view.quote) {
        quote_->select(std::nullopt, true);
        return;
    }
    controller_->close();
    tasks_.start(startDaily());
}

QCoro::Task<> CoffeeMenuButton::startDaily() {
    // The widget may be destroyed while the start is awaited, so the members are touched again
    // only if the guard still holds.
    const auto self = guardOf(this);
    busy_ = true;
    // Locks the entries before the first suspension, so a second click cannot start another review
    // meanwhile.
    sync();
    auto starting = startCoffee(this, container_, std::nullopt, quote_->quote());
    co_await std::move(starting);
    if (self) {
        busy_ = false;
        sync();
    }
}

QCoro::Task<> CoffeeMenuButton::search() {
    const auto self = guardOf(this);
    // Remembers who opened the dialog. If the account changes while it is open, the filters are
    // dropped and no search runs under the other user.
    const QString user = *container_.read(currentUserIdProvider);
    auto asking = showSearchActionDialog(this, container_);
    const std::optional<domain::ActionSearchFilters> filters = co_await std::move(asking);
    // The guard is tested first, because container_ is a member and cannot be read once the widget
    // is gone.
    if (!self || !filters || *container_.read(currentUserIdProvider) != user) {
        co_return;
    }
    auto searching = container_.read(verdaneControllerProvider)->searchActions(*filters);
    co_await std::move(searching);
}

}  // namespace verdane
