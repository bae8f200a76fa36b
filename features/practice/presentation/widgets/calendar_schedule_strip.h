#pragma once
// One group of calendar slots as a horizontally scrolling row of small cards
// under, or beside, its title; a trailing entry shows that more may come, a
// progress mark while more load, or a retry after a failure. Scrolling to
// within 250 of the end asks the caller for more.
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_calendar.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace verdane {

// The strip's rows: one per slot, then the trailing entry. A row's texts are
// made the first time it is read (a strip of a thousand slots shows a few),
// then kept.
class CalendarStripModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { slotRole = Qt::UserRole + 1, trailingRole, recordableRole };
    struct Trailing {
        bool shown = false;
        bool loading = false;
        bool failed = false;
    };
    // What a slot's texts are made from.
    struct Wording {
        AppLocalizations texts;
        qint64 now = 0;
        std::map<QString, QString> planNames;
    };
    explicit CalendarStripModel(QObject* parent = nullptr);
    // Replaces the rows.
    void setSlots(std::vector<CalendarSlot> slots, Wording wording, Trailing trailing);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const CalendarSlot& slotAt(int row) const { return slots_[size_t(row)]; }
    int slotCount() const { return int(slots_.size()); }
    const Trailing& trailing() const { return trailing_; }

private:
    struct Texts {
        QString title, time, tooltip;
        bool tappable = false;
    };
    const Texts& textsAt(size_t row) const;

    std::vector<CalendarSlot> slots_;
    std::optional<Wording> wording_;
    mutable std::vector<std::optional<Texts>> texts_;
    Trailing trailing_;
};

class CalendarScheduleStrip : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;
        std::vector<CalendarSlot> slots;
        qint64 now = 0;
        std::map<QString, QString> planNames;
        std::function<void(CalendarSlot)> onOpen;
        bool missed = false;
        std::function<void()> loadMore;  // absent: no more to load
        bool loading = false;
        bool failed = false;
        bool headingAbove = true;
        QWidget* action = nullptr;
    };
    explicit CalendarScheduleStrip(Params params, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    CalendarStripModel* model() const { return model_; }
    // The count beside a side title ("3", "3+"), empty when none is shown.
    QString sideCount() const;
    int rowHeight() const { return rowHeight_; }
    int sideLabelWidth() const;
    int cardWidth() const;
    // Runs load more when the row is within 250 of its end and no load runs.
    void checkLoadMore();

private:
    Params params_;
    QListView* list_ = nullptr;
    CalendarStripModel* model_ = nullptr;
    int rowHeight_ = 64;
    int cardWidth_ = 174;
};

}  // namespace verdane
