/*
 * Builds a column of labels and a button from one validation result, all in the constructor. The
 * widget keeps neither the result nor a way to refresh, so a new validation needs a new widget. An
 * unusable schema or an empty issue list ends the constructor early, which leaves the widget
 * hidden and shown() false; otherwise the total, the first issues and the review button are
 * stacked in that order.
 */
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/tavix/domain/tavix_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kEditNoteCodePoint = 0xE745;

}  // namespace

TavixFormReadiness::TavixFormReadiness(const TavixAnswerValidation& validation, std::function<void()> review,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tavix-form-readiness"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(4);
    // The explicit hide matters: a child that was never hidden by hand would appear with its
    // parent as an empty strip with a 12 pixel bottom margin.
    if (!validation.schema.isUsable() || validation.issues.isEmpty()) {
        setVisible(false);
        return;
    }
    shown_ = true;
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* count = new QLabel(texts.pick(QStringLiteral("还有 %1 项需要填写或检查，完成后即可提交。"),
                                        QStringLiteral("還有 %1 項需要填寫或檢查，完成後即可提交。"),
                                        QStringLiteral("Complete or check %1 remaining fields to submit."))
                                 .arg(validation.issues.size()),
                             this);
    count->setObjectName(QStringLiteral("tavix-form-readiness-count"));
    count->setWordWrap(true);
    layout->addWidget(count);
    // The count above covers all issues while the list stops at three: with 5 issues it says 5 and
    // shows 3, with 2 it shows both.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, validation.issues.size()); ++i) {
        auto* issue = new QLabel(tavixFieldIssueText(texts, validation.issues[i], true), this);
        issue->setObjectName(QStringLiteral("tavix-form-readiness-issue"));
        issue->setWordWrap(true);
        QFont small = issue->font();
        small.setPointSizeF(small.pointSizeF() - 1);
        issue->setFont(small);
        layout->addWidget(issue);
    }
    auto* button = new QPushButton(verdaneGlyphIcon(kEditNoteCodePoint, AppTheme::of(parent)->scheme.primary, 18),
                                   appInlineText(parent, "前往检查", "前往檢查", "Review fields"), this);
    button->setObjectName(QStringLiteral("tavix-form-readiness-review"));
    button->setFlat(true);
    // This has to run before the connect below, which moves review into the lambda and leaves the
    // parameter unusable for the test.
    button->setEnabled(bool(review));
    connect(button, &QPushButton::clicked, this, [review = std::move(review)] {
        if (review) {
            review();
        }
    });
    layout->addWidget(button, 0, Qt::AlignLeft);
}

}  // namespace verdane
