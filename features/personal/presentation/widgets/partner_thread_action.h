#pragma once
#include "core/platform/owned_tasks.h"
// The button at the foot of a seed-partner thread: the partners page for a
// partner request, the shared record for a shared action.
#include <QWidget>

namespace verdane {

class ProviderContainer;

class PartnerThreadAction : public QWidget {
    Q_OBJECT
public:
    PartnerThreadAction(ProviderContainer& container, QString businessType, QString businessId, QWidget* parent = nullptr);

private:
    OwnedTasks tasks_;
};

}  // namespace verdane
