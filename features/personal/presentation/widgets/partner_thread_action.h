#pragma once
#include "core/platform/owned_tasks.h"
// The button at the foot of a seed-partner thread: the partners page for a
// partner request, the shared record for a shared action, each opened through
// the openers the thread page hands down.
#include "features/personal/presentation/widgets/personal_page_openers.h"

#include <QWidget>

namespace verdane {

class PartnerThreadAction : public QWidget {
    Q_OBJECT
public:
    PartnerThreadAction(QString businessType, QString businessId, PersonalPageOpeners openers,
                        QWidget* parent = nullptr);

private:
    OwnedTasks tasks_;
};

}  // namespace verdane
