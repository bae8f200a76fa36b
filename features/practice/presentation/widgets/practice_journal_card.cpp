#include "features/practice/presentation/widgets/practice_journal_card.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/goals/presentation/widgets/goal_elided_label.h"
#include "features/practice/domain/practice_journal_preview.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t journalPendingGlyph = 0xE2C3;  // cloud_upload
constexpr char32_t journalDoneGlyph = 0xE86C;     // check_circle
constexpr char32_t journalVoidGlyph = 0xF08F;     // do_not_disturb_on (remove_circle)

std::optional<qint64> journalInteger(const Json& entry, const char* key) {
    if (entry.contains(key) && entry[key].is_number()) {
        return entry[key].is_number_integer() ? entry[key].get<qint64>() : qint64(entry[key].get<double>());
    }
    return std::nullopt;
}

std::optional<QString> journalItemText(const Json& entry, const char* key) {
    if (entry.contains("item") && entry["item"].is_object()) {
        const Json& item = entry["item"];
        if (item.contains(key) && item[key].is_string()) {
            return json::toQt(item[key].get<std::string>());
        }
    }
    return std::nullopt;
}

QLabel* journalIcon(char32_t glyph, const QColor& color) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("practice-journal-status-icon"));
    icon->setProperty("glyph", int(glyph));
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(painter, QRectF(0, 0, 40, 40), VerdaneIcon{glyph}, 40, color);
    }
    pixmap.setDevicePixelRatio(2);
    icon->setPixmap(pixmap);
    icon->setFixedSize(20, 20);
    return icon;
}

}  // namespace

PracticeJournalCard::PracticeJournalCard(Json entry, QColor accent, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), accent_(accent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("practice-journal-card"));
    build();
}

bool PracticeJournalCard::pending() const {
    return entry_.contains("localPending") && entry_["localPending"].is_boolean() && entry_["localPending"].get<bool>();
}

bool PracticeJournalCard::voided() const {
    return entry_.contains("status") && entry_["status"] == "VOID";
}

QString PracticeJournalCard::titleText() const {
    std::optional<qint64> seed = journalInteger(entry_, "plannedSeedId");
    if (!seed) {
        seed = journalInteger(entry_, "seedId");
    }
    if (seed) {
        return PredefinedSeedL10n::getSeedName(AppLocalizations::of(this), int(*seed));
    }
    if (const std::optional<QString> name = journalItemText(entry_, "name")) {
        return *name;
    }
    return appFeatureText(this, QStringLiteral("练习记录"));
}

std::optional<QString> PracticeJournalCard::statusText() const {
    if (pending()) {
        return appFeatureText(this, QStringLiteral("已记录 · 待同步"));
    }
    if (voided()) {
        return appInlineText(this, "已作废", "已作廢", "Voided");
    }
    return std::nullopt;
}

void PracticeJournalCard::build() {
    delete layout();
    for (QWidget* old : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    const auto theme = AppTheme::of(this);
    const QColor muted = theme->scheme.onSurfaceVariant;
    const bool isVoid = voided();
    const QColor iconColor = isVoid ? muted : accent_;

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const char32_t glyph = pending() ? journalPendingGlyph : (isVoid ? journalVoidGlyph : journalDoneGlyph);
    line->addWidget(journalIcon(glyph, iconColor), 0, Qt::AlignTop);

    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new GoalElidedLabel(titleText(), 2);
    title->setObjectName(QStringLiteral("practice-journal-title"));
    setAppTextStyle(title, AppTextStyle::titleSmall);
    column->addWidget(title);
    const qint64 createdAt = journalInteger(entry_, "createdAt").value_or(0);
    auto* time = new QLabel(practiceTime(AppLocalizations::of(this), createdAt));
    time->setObjectName(QStringLiteral("practice-journal-time"));
    setAppTextStyle(time, AppTextStyle::bodySmall);
    column->addWidget(time);
    if (const std::optional<QString> preview = practiceJournalPreview(entry_)) {
        auto* text = new GoalElidedLabel(*preview, 1);
        text->setObjectName(QStringLiteral("practice-journal-preview"));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name(QColor::HexArgb)));
        setAppTextStyle(text, AppTextStyle::bodyMedium);
        column->addWidget(text);
    }
    if (const std::optional<QString> status = statusText()) {
        auto* text = new QLabel(*status);
        text->setObjectName(QStringLiteral("practice-journal-status"));
        text->setStyleSheet(QStringLiteral("color: %1;").arg((isVoid && !pending() ? muted : accent_).name()));
        setAppTextStyle(text, AppTextStyle::labelMedium);
        column->addWidget(text);
    }
    line->addWidget(texts, 1);

    std::optional<qint64> seed = journalInteger(entry_, "plannedSeedId");
    if (!seed) {
        seed = journalInteger(entry_, "seedId");
    }
    learning_ = new PracticeLearningButton(seed, journalItemText(entry_, "itemVersionId"));
    learning_->setObjectName(QStringLiteral("practice-learning-entry-") +
                             (entry_.contains("entryId") && entry_["entryId"].is_string()
                                  ? json::toQt(entry_["entryId"].get<std::string>())
                                  : QString()));
    line->addWidget(learning_, 0, Qt::AlignVCenter);

    surface_ = new PracticeCardSurface(row, {.tint = isVoid ? std::nullopt : std::optional<QColor>(accent_),
                                             .emphasis = false,
                                             .onTap = onTap_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
}

bool PracticeJournalCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (surface_ && (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange)) {
        build();
    }
    return handled;
}

}  // namespace verdane
