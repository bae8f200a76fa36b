#pragma once
// The page on which the user names a new calendar plan and fixes the order of
// its items: the given order, a fixed step, a random order or by hand. The
// save step (given by the caller) creates the plan; a save whose outcome is
// not known locks the content so that only the identical retry is possible.
#include "features/practice/application/practice_calendar_page_controller.h"
#include "features/practice/domain/practice_content_order.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class CalendarPageFrame;
class CalendarContentEditor : public QWidget {
    Q_OBJECT
public:
    using SaveStep = std::function<QCoro::Task<>(QString name, QStringList itemIds)>;
    CalendarContentEditor(QString planName, std::vector<CalendarContentItem> items, SaveStep save,
                          QWidget* parent = nullptr);

    PracticeContentOrder order() const { return order_; }
    const std::vector<CalendarContentItem>& items() const { return items_; }
    bool saving() const { return saving_; }
    bool unconfirmed() const { return unconfirmed_; }
    std::optional<QString> errorText() const { return errorText_; }
    bool canSave() const;

    void arrange(PracticeContentOrder order);
    // A finished drag from `from` to `to` (counted before the row is taken out).
    void drag(int from, int to);
    QCoro::Task<> save();

private:
    void render();
    bool editable() const { return !saving_ && !unconfirmed_; }

    std::vector<CalendarContentItem> original_;
    std::vector<CalendarContentItem> items_;
    SaveStep save_;
    PracticeContentOrder order_ = PracticeContentOrder::original;
    bool saving_ = false;
    bool unconfirmed_ = false;
    std::optional<QString> errorText_;
    QLineEdit* name_ = nullptr;
    QLineEdit* step_ = nullptr;
    QPointer<QPushButton> confirm_;
    CalendarPageFrame* frame_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* orderHolder_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace verdane
