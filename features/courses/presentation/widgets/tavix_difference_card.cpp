/*
 * Shows one compared field as a card with a heading row above a row of two value boxes. The card
 * words both values first and hands the boxes finished text, so a box knows nothing of fields or
 * languages. Everything is set at construction; showing another difference takes a new card.
 */
#include "features/courses/presentation/widgets/tavix_difference_card.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/courses/domain/course_submission_rules.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A fixed orange, red 239, green 108, blue 0, that stays the same in each theme; the unchanged
// chip takes its colour from the theme's outline instead.
const QColor kDifferenceChangedColour(0xEF, 0x6C, 0x00);

}  // namespace

TavixDifferenceCard::TavixDifferenceCard(const TavixFieldDifference& difference, const QWidget* look, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("course-difference-card"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* label = new QLabel(difference.label);
    label->setObjectName(QStringLiteral("course-difference-label"));
    label->setWordWrap(true);
    setAppTextStyle(label, AppTextStyle::titleSmall, AppTextStyleChange{.weight = 700});
    // The label has stretch 1 and the chip 0, so a long label wraps in the spare width while the
    // chip keeps its own size.
    head->addWidget(label, 1);
    auto* chip = difference.changed
                     ? new TavixStatusChip(appInlineText(look, "有变化", "有變化", "Changed"), kDifferenceChangedColour)
                     : new TavixStatusChip(appInlineText(look, "未变化", "未變化", "Unchanged"),
                                           AppTheme::of(look)->scheme.outline);
    chip->setObjectName(QStringLiteral("course-difference-status"));
    head->addWidget(chip, 0, Qt::AlignVCenter);
    column->addLayout(head);
    auto* values = new QHBoxLayout;
    values->setSpacing(12);
    const AppLocalizations texts = AppLocalizations::of(look);
    // Equal stretch gives both values the same width where their contents allow it: a row 412 wide
    // less the spacing of 12 leaves 200 for each.
    values->addWidget(new TavixDifferenceValueBox(comparisonValueText(texts, difference.leftValue)), 1);
    values->addWidget(new TavixDifferenceValueBox(comparisonValueText(texts, difference.rightValue)), 1);
    column->addLayout(values);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PracticeCardSurface(content, {}));
}

// The label is made from the member because the parameter has already been moved from.
TavixDifferenceValueBox::TavixDifferenceValueBox(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("course-difference-value"));
    auto* label = new QLabel(text_);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAppTextStyle(label, AppTextStyle::bodyMedium);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TavixContentPanel(label, {.padding = 12, .radius = 10}));
}

// Gives back the text as it was passed in, independent of how the label wraps it.
QString TavixDifferenceValueBox::text() const {
    return text_;
}

}  // namespace verdane
