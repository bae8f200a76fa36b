#pragma once
// One painted row of the points ledger: a card with the change's icon, its
// description and time, the signed amount and, once opened, the split into
// permanent and limited points, the total after the change and the limited
// points' expiry days. Sizing and painting share one layout, so they agree.
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/profile/domain/entities/balance_entities.h"

#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class QWidget;

namespace verdane {

struct BalanceLedgerRowLayout {
    struct Text {
        QRect rect;
        QString text;
    };
    QRect card;    // the panel
    QRect button;  // the pressable face inside the panel's padding
    QRect icon;
    Text title;
    Text time;
    Text amount;
    std::vector<Text> details;  // empty while the row is closed
    int height = 0;
};

// The row of `entry` laid out in `rect` (its height is the layout's).
BalanceLedgerRowLayout balanceLedgerRowLayout(const QWidget* list, const BalanceLedgerEntry& entry, bool open,
                                              const QRect& rect);
void paintBalanceLedgerRow(QPainter& painter, const BalanceLedgerEntry& entry, bool open,
                           const PagedListRowState& row);

}  // namespace verdane
