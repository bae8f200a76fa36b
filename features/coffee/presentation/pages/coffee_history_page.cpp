/*
 * Shows the account's stored requests as a filterable list and keeps it in step with the account
 * and with result pages opened from it. Reads go through reload(), which stores either entries or
 * a failure; render() then turns that state and the chosen kind into list items, and buildItem()
 * turns an item into a widget. A counter, generation_, makes the latest read win when several
 * overlap. Changing the kind filters what was already read and starts no new read. Work that
 * suspends is held by tasks_ and checks that the page still exists before touching it again.
 */
#include "features/coffee/presentation/pages/coffee_history_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/presentation/coffee_start.h"
#include "features/coffee/presentation/pages/coffee_history_list_items.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Builds the tinted square at the left of a row. The style rule selects by object name, so the
// fill applies to the box and not to the icon inside it.
QWidget* coffeeHistoryLeading(QWidget* context, bool daily) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("coffee-history-leading"));
    box->setFixedSize(44, 44);
    const QColor fill = AppTheme::of(context)->scheme.primaryContainer;
    box->setStyleSheet(QStringLiteral("#coffee-history-leading { background: rgba(%1,%2,%3,0.4); border-radius: 14px; }")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue()));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    // The cast gives both branches of the conditional one pointer type.
    layout->addWidget(daily ? coffeeCupIcon(28) : static_cast<QWidget*>(new CoffeeSearchIcon), 0, Qt::AlignCenter);
    // The box lies on top of the row's button; letting mouse events through makes a click on the
    // icon count as a click on the row.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

}  // namespace

CoffeeHistoryPage::CoffeeHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("coffee-history-page"));
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = featureText(texts, QStringLiteral("zavo记录")),
                                          .refresh = [this] { return reload(); }}));

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(16, 8, 16, 8);
    chips->setSpacing(8);
    // An absent kind stands for all requests. The other two keys must equal the kind names that
    // coffeeHistoryListItems() compares with, so they are not localized.
    const std::vector<std::pair<std::optional<QString>, QString>> kinds{
        {std::nullopt, featureText(texts, QStringLiteral("全部"))},
        {QStringLiteral("Daily"), QStringLiteral("Daily")},
        {QStringLiteral("Pro"), QStringLiteral("Pro")}};
    for (const auto& [kind, label] : kinds) {
        auto* chip = new QPushButton(label);
        // chip() and render() both rely on this name: the part after the prefix is the kind, or
        // "all" when there is none.
        chip->setObjectName(QStringLiteral("coffee-history-chip-") + kind.value_or(QStringLiteral("all")));
        chip->setCheckable(true);
        chip->setProperty("buttonRole", QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        // Listens to clicked, which setChecked() does not emit, so render() can set the chips
        // without coming back here.
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch();
    page->addLayout(chips);

    const PagedListParts parts = assemblePagedList<CoffeeHistoryListItem>(
        {.objectName = QStringLiteral("coffee-history-list"),
         .build = [this](const CoffeeHistoryListItem& item, QWidget*) { return buildItem(item); },
         .footerMinimumHeight = 16},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    page->addWidget(new AdaptiveContentFrame(list_, 760), 1);

    // Comes after the list is assembled: followAccount() starts reload(), which runs up to its
    // first co_await at once and renders into model_ and items_. The direct call below does the
    // first read, as the subscription is there for later changes.
    userWatch_ = container_.listen(currentUserIdProvider, [this] { followAccount(); });
    followAccount();
}

void CoffeeHistoryPage::followAccount() {
    const QString user = *container_.read(currentUserIdProvider);
    // A notice without a real change of account starts no read. The generation test lets the very
    // first call through even if the id equals the initial value of user_.
    if (user == user_ && generation_ > 0) {
        return;
    }
    user_ = user;
    tasks_.start(reload());
}

// Reads the history and shows the outcome. settled() hands back a failure as a value, so both
// outcomes take the same path through the checks below.
QCoro::Task<> CoffeeHistoryPage::reload() {
    const auto self = guardOf(this);
    // Numbers this read. If read 1 is still waiting when read 2 starts, generation_ is 2 by the
    // time read 1 ends, and its answer is dropped.
    const int token = ++generation_;
    render();
    auto reading = settled(readCoffeeHistory(container_));
    Settled<std::shared_ptr<const std::vector<CoffeeRequest>>> read = co_await std::move(reading);
    // The page may have been destroyed during the wait, so self is tested before any member is
    // used. A superseded read also leaves without emitting readEnded().
    if (!self || token != generation_) {
        co_return;
    }
    // Both fields are replaced together: a success clears an earlier failure, and a failure clears
    // the earlier entries.
    entries_ = read.value ? std::move(*read.value) : nullptr;
    failure_ = read.error;
    render();
    // Emitted after render(), so a listener finds the new rows already in the model.
    Q_EMIT readEnded();
}

void CoffeeHistoryPage::setKind(std::optional<QString> kind) {
    kind_ = std::move(kind);
    render();
}

QPushButton* CoffeeHistoryPage::chip(const QString& key) const {
    return findChild<QPushButton*>(QStringLiteral("coffee-history-chip-") + key);
}

QPushButton* CoffeeHistoryPage::retryButton() const {
    return list_->findChild<QPushButton*>(QStringLiteral("coffee-history-retry"));
}

// Reads the model rather than the widgets, so the answer does not depend on which rows have a
// view. The cast throws if the model holds another item type.
QStringList CoffeeHistoryPage::rowTexts() const {
    QStringList texts;
    for (const PagedListEntry& entry : model_->entries()) {
        const auto& item = std::any_cast<const CoffeeHistoryListItem&>(entry.item);
        if (item.kind == CoffeeHistoryListItem::Kind::request) {
            texts.append(item.title + u'|' + item.line);
        }
    }
    return texts;
}

// Gives the same text that buildItem() puts in the empty row, or an empty string when the list is
// in another state.
QString CoffeeHistoryPage::emptyText() const {
    for (const PagedListEntry& entry : model_->entries()) {
        if (std::any_cast<const CoffeeHistoryListItem&>(entry.item).kind == CoffeeHistoryListItem::Kind::empty) {
            return featureText(AppLocalizations::of(this), QStringLiteral("把每一次回顾，留在这里。"));
        }
    }
    return {};
}

void CoffeeHistoryPage::render() {
    // A click on a checkable button toggles it, so clicking the chosen chip would clear it.
    // Setting all chips from kind_ puts the mark back.
    for (QPushButton* chip : chips_) {
        // The kind is read back from the object name: "coffee-history-chip-Daily" gives "Daily",
        // which is compared with kind_.
        const QString key = chip->objectName().mid(QStringLiteral("coffee-history-chip-").size());
        const bool chosen = key == kind_.value_or(QStringLiteral("all"));
        // The checked look of the theme marks the chosen kind.
        chip->setChecked(chosen);
    }
    // While a new read runs, the previous result stays.
    showPagedListRows(model_, items_,
                      pagedListEntries(coffeeHistoryListItems(AppLocalizations::of(this),
                                                              {.entries = entries_.get(),
                                                               .failed = bool(failure_),
                                                               .kind = kind_,
                                                               .now = coffeeNow(container_)})));
}

// Makes the widget for one item. The list calls it through the callback given in the constructor,
// and the clicks connected here end in reload() or open().
QWidget* CoffeeHistoryPage::buildItem(const CoffeeHistoryListItem& item) {
    const AppLocalizations texts = AppLocalizations::of(this);
    using Kind = CoffeeHistoryListItem::Kind;
    if (item.kind == Kind::loading || item.kind == Kind::error) {
        auto* box = new QWidget;
        // Fills the visible list less 32 pixels but never under 240: a viewport of 600 gives 568,
        // one of 200 gives 240.
        box->setMinimumHeight(std::max(240, list_->viewport()->height() - 32));
        auto* column = new QVBoxLayout(box);
        if (item.kind == Kind::loading) {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        } else {
            auto* retry = new QPushButton(featureText(texts, QStringLiteral("暂时无法读取，点击重试")));
            // retryButton() finds the button by this name, and gives null while the error row is
            // not built.
            retry->setObjectName(QStringLiteral("coffee-history-retry"));
            retry->setFlat(true);
            connect(retry, &QPushButton::clicked, this, [this] { tasks_.start(reload()); });
            column->addWidget(retry, 0, Qt::AlignCenter);
        }
        return box;
    }
    if (item.kind == Kind::empty) {
        auto* empty = new QLabel(featureText(texts, QStringLiteral("把每一次回顾，留在这里。")));
        empty->setObjectName(QStringLiteral("coffee-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 48, 16, 16);
        return empty;
    }
    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    if (item.divider) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        auto* indent = new QWidget;
        auto* indentLayout = new QHBoxLayout(indent);
        indentLayout->setContentsMargins(64, 0, 0, 0);
        indentLayout->addWidget(divider);
        boxColumn->addWidget(indent);
    }
    // The whole row is one button with the icon and labels laid out inside it, so hover, click and
    // keyboard focus belong to a single widget.
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("coffee-history-row"));
    // Uses the same "title|second line" form as rowTexts().
    row->setProperty("rowText", item.title + u'|' + item.line);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(68);
    row->setAccessibleName(item.title + u' ' + item.line);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(coffeeHistoryLeading(this, item.daily));
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(2);
    auto* titleLabel = new PlainTextLabel(item.title);
    setAppTextStyle(titleLabel, AppTextStyle::titleMedium);
    auto* lineLabel = new PlainTextLabel(item.line);
    setAppTextStyle(lineLabel, AppTextStyle::bodySmall);
    for (QLabel* label : {titleLabel, lineLabel}) {
        // Without this the labels would take the mouse events meant for the button under them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        textColumn->addWidget(label);
    }
    layout->addLayout(textColumn, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(
        verdaneGlyphIcon(coffee_icons::chevronRight, AppTheme::of(this)->scheme.onSurfaceVariant, 20).pixmap(20, 20));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(chevron);
    // Copies the entry into the handler, since the click comes long after the item reference has
    // ended. Dereferencing is valid because request items are created with an entry.
    connect(row, &QPushButton::clicked, this, [this, entry = *item.entry] { tasks_.start(open(entry)); });
    boxColumn->addWidget(row);
    return box;
}

// Takes the entry by value so that the coroutine owns it while suspended.
QCoro::Task<> CoffeeHistoryPage::open(CoffeeRequest entry) {
    const auto self = guardOf(this);
    auto opening = openCoffeeResultPage(this, container_, std::move(entry), false);
    co_await std::move(opening);
    // Closing the result may coincide with the end of this page, so the list is read again only if
    // the page is still there.
    if (self) {
        auto reading = reload();
        co_await std::move(reading);
    }
}

}  // namespace verdane
