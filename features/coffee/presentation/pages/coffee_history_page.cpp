#include "features/coffee/presentation/pages/coffee_history_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/coffee_start.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace verdane {
namespace {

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
    layout->addWidget(daily ? coffeeCupIcon(28) : static_cast<QWidget*>(new CoffeeSearchIcon), 0, Qt::AlignCenter);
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
    const std::vector<std::pair<std::optional<QString>, QString>> kinds{
        {std::nullopt, featureText(texts, QStringLiteral("全部"))},
        {QStringLiteral("Daily"), QStringLiteral("Daily")},
        {QStringLiteral("Pro"), QStringLiteral("Pro")}};
    for (const auto& [kind, label] : kinds) {
        auto* chip = new QPushButton(label);
        chip->setObjectName(QStringLiteral("coffee-history-chip-") + kind.value_or(QStringLiteral("all")));
        chip->setCheckable(true);
        chip->setProperty("buttonRole", QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch();
    page->addLayout(chips);

    listBody_ = new QWidget;
    list_ = new QVBoxLayout(listBody_);
    list_->setContentsMargins(0, 0, 0, 16);
    list_->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new AdaptiveContentFrame(listBody_, 760));
    page->addWidget(scroll, 1);

    userWatch_ = container_.listen(currentUserIdProvider, [this] { followAccount(); });
    followAccount();
}

void CoffeeHistoryPage::followAccount() {
    const QString user = *container_.read(currentUserIdProvider);
    if (user == user_ && generation_ > 0) {
        return;
    }
    user_ = user;
    reload().then([] {});
}

QCoro::Task<> CoffeeHistoryPage::reload() {
    const auto self = guardOf(this);
    const int token = ++generation_;
    render();
    std::optional<std::vector<Json>> read;
    std::exception_ptr failure;
    try {
        auto reading = readCoffeeHistory(container_);
        read = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token != generation_) {
        co_return;
    }
    entries_ = std::move(read);
    failure_ = failure;
    render();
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
    return listBody_->findChild<QPushButton*>(QStringLiteral("coffee-history-retry"));
}

QStringList CoffeeHistoryPage::rowTexts() const {
    QStringList texts;
    for (QPushButton* row : listBody_->findChildren<QPushButton*>(QStringLiteral("coffee-history-row"))) {
        texts.append(row->property("rowText").toString());
    }
    return texts;
}

QString CoffeeHistoryPage::emptyText() const {
    const auto* empty = listBody_->findChild<QLabel*>(QStringLiteral("coffee-history-empty"));
    return empty ? empty->text() : QString();
}

void CoffeeHistoryPage::render() {
    const AppLocalizations texts = AppLocalizations::of(this);
    for (QPushButton* chip : chips_) {
        const QString key = chip->objectName().mid(QStringLiteral("coffee-history-chip-").size());
        const bool chosen = key == kind_.value_or(QStringLiteral("all"));
        chip->setChecked(chosen);
        chip->setProperty("buttonRole", chosen ? QStringLiteral("filled") : QStringLiteral("outlined"));
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
    // While a new read runs, the previous result stays.
    const bool settled = entries_ || failure_;
    if (!settled && list_->count() > 0) {
        return;
    }
    QLayoutItem* old = nullptr;
    while ((old = list_->takeAt(0))) {
        if (old->widget()) {
            old->widget()->setParent(nullptr);
            old->widget()->deleteLater();
        }
        delete old;
    }
    if (failure_) {
        auto* retry = new QPushButton(featureText(texts, QStringLiteral("暂时无法读取，点击重试")));
        retry->setObjectName(QStringLiteral("coffee-history-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { reload().then([] {}); });
        list_->addStretch();
        list_->addWidget(retry, 0, Qt::AlignCenter);
        list_->addStretch();
        return;
    }
    if (!entries_) {
        list_->addStretch();
        list_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        list_->addStretch();
        return;
    }
    const qint64 now = coffeeNow(container_);
    int shown = 0;
    for (const Json& entry : *entries_) {
        const bool daily = coffeeIsDaily(entry);
        const QString kind = daily ? QStringLiteral("Daily") : QStringLiteral("Pro");
        if (kind_ && *kind_ != kind) {
            continue;
        }
        if (shown++ > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setContentsMargins(64, 0, 0, 0);
            auto* indent = new QWidget;
            auto* indentLayout = new QHBoxLayout(indent);
            indentLayout->setContentsMargins(64, 0, 0, 0);
            indentLayout->addWidget(divider);
            list_->addWidget(indent);
        }
        const QString title = featureMessage(texts, QStringLiteral("zavo{p0}"), {kind});
        const QString line = coffeeDate(entry.contains("createdAt") ? entry["createdAt"] : Json()) +
                             coffeeHistoryStatusSuffix(texts, entry, now);
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("coffee-history-row"));
        row->setProperty("rowText", title + u'|' + line);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(68);
        row->setAccessibleName(title + u' ' + line);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 8, 16, 8);
        layout->setSpacing(12);
        layout->addWidget(coffeeHistoryLeading(this, daily));
        auto* textColumn = new QVBoxLayout;
        textColumn->setSpacing(2);
        auto* titleLabel = new QLabel(title);
        setAppTextStyle(titleLabel, AppTextStyle::titleMedium);
        auto* lineLabel = new QLabel(line);
        setAppTextStyle(lineLabel, AppTextStyle::bodySmall);
        for (QLabel* label : {titleLabel, lineLabel}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            textColumn->addWidget(label);
        }
        layout->addLayout(textColumn, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(verdaneGlyphIcon(coffee_icons::chevronRight, AppTheme::of(this)->scheme.onSurfaceVariant, 20)
                               .pixmap(20, 20));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(chevron);
        connect(row, &QPushButton::clicked, this, [this, entry] { open(entry).then([] {}); });
        list_->addWidget(row);
    }
    if (shown == 0) {
        auto* empty = new QLabel(featureText(texts, QStringLiteral("把每一次回顾，留在这里。")));
        empty->setObjectName(QStringLiteral("coffee-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        list_->addSpacing(48);
        list_->addWidget(empty);
    }
    list_->addStretch();
}

QCoro::Task<> CoffeeHistoryPage::open(Json entry) {
    const auto self = guardOf(this);
    auto opening = openCoffeeResultPage(this, container_, std::move(entry), false);
    co_await std::move(opening);
    if (self) {
        auto reading = reload();
        co_await std::move(reading);
    }
}

}  // namespace verdane
