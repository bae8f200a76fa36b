#pragma once
// The error report dialog of a check-in's AI feedback or an assignment grade:
// the description is kept as a form draft while typed ("feedback:" + type +
// ":" + id) and filed as a ticket; it completes with the ticket, or none when
// cancelled or the view is gone.
#include "core/di/provider.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace verdane {

inline constexpr int kTavixFeedbackMaxLength = 10000;

// The failure's text with its first "AppException: " taken out.
QString tavixFeedbackErrorText(const QString& text);

QCoro::Task<std::optional<TavixTicket>> showTavixFeedbackDialog(QWidget* context, ProviderContainer& container,
                                                                QString targetType, QString targetId, QString title);

}  // namespace verdane
