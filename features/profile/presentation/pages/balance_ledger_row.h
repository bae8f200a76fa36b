#pragma once
// One painted row of the points ledger: a card with the change's icon, its
// description and time, the signed amount and, once opened, the split into
// permanent and limited points, the total after the change and the limited
// points' expiry days. Sizing and painting share one layout, so they agree.
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/profile/domain/entities/balance_entities.h"

#include <QCache>
#include <QFont>
#include <QHashFunctions>
#include <QLocale>
#include <QRect>
#include <QStaticText>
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

// What the row of `entry` is read as: the words it paints (description, amount
// and time, then the split, total and expiry days while it is open).
QString balanceLedgerRowSpoken(const QWidget* list, const BalanceLedgerEntry& entry, bool open);

// Sizes and paints ledger rows. A row's layout and its shaped texts are kept
// while its entry, open state, width, font and wording stay, so scrolling
// formats, measures and shapes no text again.
class BalanceLedgerRowPainter {
public:
    int height(const QWidget* list, const BalanceLedgerEntry& entry, bool open, int width);
    void paint(QPainter& painter, const BalanceLedgerEntry& entry, bool open, const PagedListRowState& row);

private:
    // Which row a size or paint asks for; the font and locale it was shaped
    // and worded with are kept in the row and compared, so finding a row
    // builds no text.
    struct RowKey {
        qint64 logId = 0;
        int width = 0;
        bool open = false;
        bool operator==(const RowKey&) const = default;
        friend size_t qHash(const RowKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.logId, key.width, key.open);
        }
    };
    struct Row {
        BalanceLedgerEntry entry;
        QFont font;
        QLocale locale;
        BalanceLedgerRowLayout layout;  // at the origin
        QStaticText title;
        QStaticText time;
        QStaticText amount;
        std::vector<QStaticText> details;
    };
    const Row& row(const QWidget* list, const BalanceLedgerEntry& entry, bool open, int width);

    QCache<RowKey, Row> rows_{2048};  // rows, the length of a long scroll
};

}  // namespace verdane
