/*
 * Builds the cards of the practice home completely in their constructors; nothing here updates a
 * card later, so a change of data or time needs a new one. An occurrence card chooses one of three
 * layouts from its parameters, then wraps the result in a surface that carries the tap. The
 * progress widget lays out its texts and paints the bar itself, over the place a bare child widget
 * reserves. The empty state has a compact row and a centred column, both ending in an optional
 * action.
 */
#include "features/practice/presentation/widgets/practice_home_cards.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/practice/domain/practice_home_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* homeCardIcon(char32_t glyph, const QColor& colour, int size = 20) {
    auto* icon = new QLabel;
    icon->setPixmap(practiceGlyphPixmap(glyph, colour, size));
    // Fixed, so that a layout cannot stretch the label beyond its glyph.
    icon->setFixedSize(size, size);
    return icon;
}

QLabel* homeCardText(const QString& text, AppTextStyle style, const QString& key = {}) {
    return practiceLabel(text, style, key);
}

}  // namespace

PracticeOccurrenceCard::PracticeOccurrenceCard(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    // Refers to the stored copy: `params` has been moved from by now.
    const PracticeOccurrence& occurrence = params_.occurrence;
    setObjectName(QStringLiteral("practice-home-occurrence-") + occurrence.id());
    const AppLocalizations texts = AppLocalizations::of(this);
    const auto theme = AppTheme::of(this);
    const std::optional<qint64> at = occurrence.scheduledAt();
    // Open and missed are judged once, against the time handed in. The card does not change by
    // itself when that time passes.
    const bool isOpen = open();
    const bool missed = practiceOccurrenceOverdue(occurrence, params_.now);
    timeText_ = at ? practiceTime(texts, *at) : appInlineText(this, "随时记录", "隨時記錄", "Record anytime");
    QString availability;
    if (!isOpen) {
        // 900'000 ms are 15 minutes: an entry planned for 20:00 is announced as available from
        // 19:45. Reading `*at` relies on practiceOccurrenceOpen() reporting an occurrence without
        // a time as open.
        const QString opens = practiceTime(texts, *at - 900'000);
        availability = texts.pick(opens + QStringLiteral(" 开放填写"), opens + QStringLiteral(" 開放填寫"),
                                  QStringLiteral("Available from ") + opens);
    }
    const QString record = appInlineText(this, "记录这一次", "記錄這一次", "Record this moment");
    const QString title = practiceOccurrenceTitle(texts, occurrence);
    auto* learning = new PracticeLearningButton(
        occurrence.seedId(), practice_json::optionalText(occurrence.json(), "itemVersionId"), params_.openLearning);
    learning->setObjectName(QStringLiteral("practice-learning-") + occurrence.id());

    auto* content = new QWidget;
    int margin = 12;
    // Compact is tested first, so a card that is both compact and primary takes this layout, while
    // the surface below still gets the primary emphasis.
    if (params_.compact) {
        margin = 14;
        actionText_ = isOpen ? record : availability;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        auto* heading = homeCardText(title, AppTextStyle::titleMedium, QStringLiteral("practice-occurrence-title"));
        // The title stays on one line here; the other two layouts leave the wrapping as
        // practiceLabel() sets it.
        heading->setWordWrap(false);
        // Weighted through the font, not a style sheet of its own: a label's own sheet is parsed and
        // matched again for every card the home builds.
        setAppTextStyle(heading, AppTextStyle::titleMedium, {.weight = QFont::DemiBold});
        column->addWidget(heading);
        column->addWidget(homeCardText(timeText_, AppTextStyle::bodySmall));
        auto* action = homeCardText(actionText_, AppTextStyle::bodyMedium, QStringLiteral("practice-occurrence-action"));
        action->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.primary.name()));
        column->addWidget(action);
        row->addLayout(column, 1);
        row->addWidget(learning);
    } else if (params_.primary) {
        margin = 22;
        // Not being open wins over being missed, so a closed card shows when it opens. The hint
        // that a late entry is still possible appears in this layout alone.
        actionText_ = !isOpen ? availability
                      : missed ? appInlineText(this, "尚未记录 · 可以补记", "尚未記錄 · 可以補記", "Missed · you can still record")
                               : record;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* top = new QHBoxLayout;
        top->addWidget(homeCardIcon(practice_glyph::leaf, params_.tint));
        auto* label = homeCardText(appInlineText(this, "下一条记录", "下一條記錄", "Your next entry"), AppTextStyle::labelLarge);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(params_.tint.name()));
        top->addWidget(label, 1);
        if (!isOpen) {
            top->addWidget(homeCardIcon(practice_glyph::lockClock, params_.tint));
        }
        top->addWidget(learning);
        column->addLayout(top);
        auto* heading = homeCardText(title, AppTextStyle::headlineSmall, QStringLiteral("practice-occurrence-title"));
        setAppTextStyle(heading, AppTextStyle::headlineSmall, {.weight = QFont::DemiBold});
        column->addWidget(heading);
        column->addWidget(homeCardText(timeText_, AppTextStyle::bodyMedium));
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(homeCardText(actionText_, AppTextStyle::bodyMedium, QStringLiteral("practice-occurrence-action")), 1);
        // The arrow appears when the entry can be filled in now; a closed card has the lock in its
        // top row instead.
        if (isOpen) {
            bottom->addWidget(homeCardIcon(practice_glyph::arrowForward, params_.tint, 24));
        }
        column->addLayout(bottom);
    } else {
        actionText_ = isOpen ? QString() : availability;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        // The list card tells open from closed by this icon and by the chevron at its end.
        row->addWidget(homeCardIcon(isOpen ? practice_glyph::schedule : practice_glyph::lockClock, params_.tint));
        auto* column = new QVBoxLayout;
        auto* heading = homeCardText(title, AppTextStyle::titleSmall, QStringLiteral("practice-occurrence-title"));
        // Caps the title at two lines, with 4 pixels to spare, so that long titles cannot make
        // list cards uneven.
        heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 4);
        column->addWidget(heading);
        column->addWidget(homeCardText(timeText_, AppTextStyle::bodySmall));
        row->addLayout(column, 1);
        row->addWidget(learning);
        if (isOpen) {
            row->addWidget(homeCardIcon(practice_glyph::chevronRight, params_.tint));
        }
    }
    surface_ = new PracticeCardSurface(content, {.tint = params_.tint,
                                                 .emphasis = params_.primary,
                                                 .onTap = params_.onTap,
                                                 .padding = QMargins(margin, margin, margin, margin)});
    // Gives the surface one name made of title and time, so assistive tools can announce the card
    // as a unit.
    surface_->setAccessibleName(title + QStringLiteral(", ") + timeText_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
}

// Applies the same rule and the same stored time as the constructor, so the answer agrees with the
// layout that was built.
bool PracticeOccurrenceCard::open() const { return practiceOccurrenceOpen(params_.occurrence, params_.now); }

// Takes the wording and the fraction from practicePlanProgressTexts() and keeps both for the
// accessors. Without a fraction no bar is created.
PracticePlanProgress::PracticePlanProgress(const PracticePlan& plan, int pendingCount, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("practice-plan-progress"));
    const PracticePlanProgressTexts progress = practicePlanProgressTexts(AppLocalizations::of(this), plan, pendingCount);
    fraction_ = progress.fraction;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* texts = new QWidget;
    auto* wrap = new AppWrapLayout(12, 6, texts);
    for (const auto& text : progress.texts) {
        texts_ << text.text;
        QLabel* label = text.subdued ? practiceSecondaryLabel(text.text) : practiceLabel(text.text);
        label->setWordWrap(false);
        wrap->addWidget(label);
    }
    column->addWidget(texts);
    if (fraction_) {
        column->addSpacing(10);
        // An empty child that reserves the bar's space and carries its accessible name.
        // paintEvent() of the parent draws the bar there, which shows through because the child
        // paints nothing of its own.
        bar_ = new QWidget;
        bar_->setObjectName(QStringLiteral("practice-plan-progress-bar"));
        bar_->setFixedHeight(4);
        bar_->setAccessibleName(progress.completedText);
        column->addWidget(bar_);
    }
}

void PracticePlanProgress::paintEvent(QPaintEvent*) {
    // bar_ is created only when fraction_ has a value, so this test also covers the dereference of
    // fraction_ below.
    if (!bar_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A child's geometry is in its parent's coordinates, so it can be painted on directly.
    const QRectF track(bar_->geometry());
    painter.setPen(Qt::NoPen);
    QColor faint = practiceHomeGreen;
    faint.setAlphaF(0.12);
    painter.setBrush(faint);
    painter.drawRoundedRect(track, 4, 4);
    painter.setBrush(practiceHomeGreen);
    // The filled part starts at the left: a track of 200 at 0.25 is filled for 50. The fraction is
    // not clamped here and has to lie between 0 and 1.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * *fraction_, track.height())), 4, 4);
}

// An action label needs an onAction with it: the button is connected to it directly, and calling
// an empty std::function throws std::bad_function_call.
PracticeEmptyState::PracticeEmptyState(Params params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-home-empty"));
    const auto theme = AppTheme::of(this);
    // The compact form puts the icon beside the texts and returns early; the code after it builds
    // the centred form.
    if (params.compact) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(homeCardIcon(params.glyph, theme->scheme.onSurfaceVariant, 18), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->addWidget(practiceLabel(params.title, AppTextStyle::bodyMedium, QStringLiteral("practice-empty-title")));
        QLabel* message = practiceColouredLabel(this, params.message, false, QStringLiteral("practice-empty-message"));
        setAppTextStyle(message, AppTextStyle::bodySmall);
        column->addWidget(message);
        if (params.actionLabel) {
            auto* action = practiceTextButton(*params.actionLabel, QStringLiteral("practice-empty-action"));
            // `this` as context ends the connection when the card is destroyed.
            connect(action, &QPushButton::clicked, this, params.onAction);
            column->addWidget(action, 0, Qt::AlignLeft);
        }
        row->addLayout(column, 1);
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 28, 16, 28);
    column->setAlignment(Qt::AlignHCenter);
    auto* icon = homeCardIcon(params.glyph, theme->scheme.primary, 40);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = practiceLabel(params.title, AppTextStyle::titleMedium, QStringLiteral("practice-empty-title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel* message = practiceColouredLabel(this, params.message, false, QStringLiteral("practice-empty-message"));
    message->setAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    if (params.actionLabel) {
        column->addSpacing(16);
        // The centred form offers the same action as a full button; both forms share the object
        // name, so either is found by the same key.
        auto* action = practiceActionButton(this, *params.actionLabel, false, std::nullopt,
                                            QStringLiteral("practice-empty-action"));
        connect(action, &QPushButton::clicked, this, params.onAction);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
}

}  // namespace verdane
