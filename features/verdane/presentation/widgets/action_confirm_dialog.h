#pragma once
// The confirmation of a destructive or completing step of the action views:
// a title, a question with the record's text under it, Cancel (no) and a
// coloured action button (yes). Dismissing it counts as no.
#include <QColor>
#include <QCoroTask>
#include <QString>

class QWidget;

namespace verdane {

struct ActionConfirmation {
    QString title;
    QString question;
    QString subject;  // shown after two line breaks
    bool subjectBold = false;
    QString confirmLabel;
    QColor confirmColor;
};

QCoro::Task<bool> showActionConfirmDialog(QWidget* context, ActionConfirmation confirmation);

}  // namespace verdane
