/*
 * Asks a question in an anchored dialog and turns the way it ends into a bool. The builder lambda
 * lays out the texts and buttons; the yes button closes the dialog with a value, Cancel dismisses
 * it, and the waiting coroutine resumes with whichever came.
 */
#include "features/inspirations/presentation/widgets/inspiration_confirm.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

// The question is taken by value and copied into the builder, so the caller's own object may be
// gone while the dialog is open.
QCoro::Task<bool> confirmInspiration(QWidget* context, InspirationConfirmation question) {
    auto asking = showAppAnchoredDialog(context, [question] {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("inspiration-confirm"));
        box->setAutoFillBackground(true);
        if (question.width > 0) {
            box->setMinimumWidth(question.width);
        }
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(24, 24, 24, 24);
        auto* heading = new QLabel(question.title);
        heading->setWordWrap(true);
        setAppTextStyle(heading, AppTextStyle::titleLarge);
        column->addWidget(heading);
        auto* body = new QLabel(question.text);
        body->setWordWrap(true);
        if (question.more) {
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            auto* innerColumn = new QVBoxLayout(inner);
            innerColumn->setContentsMargins(0, 0, 0, 0);
            innerColumn->addWidget(body);
            innerColumn->addWidget(question.more());
            innerColumn->addStretch();
            scroll->setWidget(inner);
            // Measured once the content is in place: 200 pixels of content ask for 200, while 500
            // ask for 360 and scroll.
            scroll->setMinimumHeight(std::min(360, inner->sizeHint().height()));
            column->addWidget(scroll, 1);
        } else {
            column->addWidget(body);
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* no = new QPushButton(appInlineText(box, "取消", "取消", "Cancel"));
        no->setObjectName(QStringLiteral("inspiration-confirm-no"));
        QObject::connect(no, &QPushButton::clicked, box, [box] { dismissAppDialog(box); });
        row->addWidget(no);
        auto* ok = new QPushButton(question.yes);
        ok->setObjectName(QStringLiteral("inspiration-confirm-yes"));
        QObject::connect(ok, &QPushButton::clicked, box, [box] { closeAppDialog(box, true); });
        row->addWidget(ok);
        column->addLayout(row);
        return box;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Only the presence of a value counts, not what it holds, so closing the dialog with false
    // would be a yes too.
    co_return answer.has_value();
}

}  // namespace verdane
