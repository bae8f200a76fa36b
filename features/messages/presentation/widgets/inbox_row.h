#pragma once
// One painted row of the inbox, at most 850 wide in the middle of the list:
// the kind's icon on a tinted tile (with a red dot while unread), the title
// beside its time, up to two lines of subtitle and a divider under the texts.
// Sizing and painting share one layout, so they agree.
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/messages/domain/message_inbox.h"

#include <QCache>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <functional>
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
// Sizes and paints inbox rows, keeping a row's texts, layout and shaped text
// while its item, width, font and day stay, so scrolling words, measures and
// shapes nothing again.
class InboxRowPainter {
public:
    using Texts = std::function<InboxRowTexts(const MessageInboxItem&)>;
    using Same = std::function<bool(const MessageInboxItem&, const MessageInboxItem&)>;
    InboxRowPainter(Texts texts, Same same) : texts_(std::move(texts)), same_(std::move(same)) {}

    int height(const QWidget* list, const MessageInboxItem& item, int width);
    void paint(QPainter& painter, const MessageInboxItem& item, const PagedListRowState& row);

private:
    struct Row {
        MessageInboxItem item;
        int width = 0;
        qint64 day = 0;
        QFont font;
        InboxRowLayout layout;  // at the origin
        QStaticText title;
        QStaticText time;
        QStaticText subtitle;
    };
    const Row& row(const QWidget* list, const MessageInboxItem& item, int width);
    qint64 today();
    // The tinted tile behind the icon, drawn once per tint and pixel ratio: a
    // rounded, smoothed fill this size is handed to the painting threads, and a
    // wait on them each row costs more than the fill.
    const QPixmap& tile(const QColor& tint, qreal pixelRatio);

    Texts texts_;
    Same same_;
    QCache<QString, Row> rows_{2048};  // by the item's id
    QHash<std::pair<QRgb, qreal>, QPixmap> tiles_;
    // The local day (its Julian day number) and the span it holds for, so
    // that a row looked up while painting reads no time zone.
    qint64 day_ = 0;
    qint64 dayStartsAt_ = 0;
    qint64 dayEndsAt_ = 0;
};

}  // namespace verdane
