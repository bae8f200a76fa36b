#pragma once
// The coffee review's entry in the home app bar: a button that opens a menu
// of the Pro review, today's review with its price, the action search and
// the history. It keeps one quote controller per signed-in user and asks for
// today's price each time the menu opens.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace verdane {

class AppMenuController;
class AppToolbarMenu;
class CoffeeQuoteController;

class CoffeeMenuButton : public QWidget {
    Q_OBJECT
public:
    explicit CoffeeMenuButton(ProviderContainer& container, QWidget* parent = nullptr);
    ~CoffeeMenuButton() override;

    QToolButton* anchor() const { return anchor_; }
    AppToolbarMenu* menu() const { return menu_; }
    AppMenuController* menuController() const { return controller_; }
    CoffeeQuoteController* quote() const { return quote_; }
    QPushButton* proEntry() const { return pro_; }
    QPushButton* dailyEntry() const { return daily_; }
    QString dailyLine() const;
    QPushButton* searchEntry() const { return search_; }
    QPushButton* historyEntry() const { return history_; }
    bool busy() const { return busy_; }

    void pressAnchor();
    void activateDaily();

private:
    void followUser();
    void sync();
    QCoro::Task<> startDaily();
    QCoro::Task<> search();

    ProviderContainer& container_;
    QString user_;
    CoffeeQuoteController* quote_ = nullptr;
    AppMenuController* controller_ = nullptr;
    AppToolbarMenu* menu_ = nullptr;
    QToolButton* anchor_ = nullptr;
    QPushButton* pro_ = nullptr;
    QPushButton* daily_ = nullptr;
    QLabel* dailyLine_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* history_ = nullptr;
    bool busy_ = false;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
