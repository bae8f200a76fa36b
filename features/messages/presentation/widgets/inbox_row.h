#pragma once
// One painted row of the inbox, at most 850 wide in the middle of the list:
// the kind's icon on a tinted tile (with a red dot while unread), the title
// beside its time, up to two lines of subtitle and a divider under the texts.
// Sizing and painting share one layout, so they agree.
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/messages/domain/message_inbox.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace verdane {

struct InboxRowTexts {
    QString title;
    QString time;
    QString subtitle;
};

struct InboxRowLayout {
    QRect row;  // the centred row
    QRect tile;
    QRect icon;
    std::optional<QRect> unreadDot;
    QRect title;
    QRect time;
    QRect subtitle;
    QRect divider;
    int height = 0;
};

InboxRowLayout inboxRowLayout(const QWidget* list, const MessageInboxItem& item, const InboxRowTexts& texts,
                              const QRect& rect);
void paintInboxRow(QPainter& painter, const MessageInboxItem& item, const InboxRowTexts& texts,
                   const PagedListRowState& row);

}  // namespace verdane
