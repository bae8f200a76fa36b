#pragma once
// The dialogs of the inspirations: the editor, the filter dialog and the tag
// manager, each shown over the window and awaited; and the route page that
// presents one of them as a page of its own.
#include "core/navigation/modal_route_page.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_filters.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace verdane {

class InspirationTagPicker;

// `child` on the theme's dialog panel, `preferredWidth` wide where the window
// has room (narrower where not), to show with showAppAnchoredDialog.
QWidget* inspirationDialogPanel(QWidget* child, int preferredWidth = 0);

QCoro::Task<> showInspirationEditor(QWidget* context, ProviderContainer& container, std::optional<QString> localId,
                                    std::optional<QString> serverId);
QCoro::Task<std::optional<InspirationFilters>> showInspirationFilterDialog(QWidget* context,
                                                                           ProviderContainer& container,
                                                                           InspirationFilters current,
                                                                           std::vector<InspirationTag> tags);
QCoro::Task<> showInspirationTags(QWidget* context, ProviderContainer& container);

// The keyword, tags and days of the list; closes with the new filters.
class InspirationFilterDialog : public QWidget {
    Q_OBJECT
public:
    InspirationFilterDialog(InspirationFilters current, std::vector<InspirationTag> tags,
                            std::function<QCoro::Task<std::vector<InspirationTag>>()> manageTags,
                            QWidget* parent = nullptr);
    // What "Search" closes with.
    InspirationFilters chosen() const;
    void setStart(std::optional<QDate> day);
    void setEnd(std::optional<QDate> day);
    void clearAll();

Q_SIGNALS:
    void applied();

private:
    QCoro::Task<> manage();
    QCoro::Task<> pickDay(bool start);
    void refreshDays();

    QStringList tags_;
    std::vector<InspirationTag> available_;
    std::optional<QDate> start_, end_;
    std::function<QCoro::Task<std::vector<InspirationTag>>()> manageTags_;
    QLineEdit* query_ = nullptr;
    InspirationTagPicker* picker_ = nullptr;
    QPushButton* startDay_ = nullptr;
    QPushButton* endDay_ = nullptr;
    QPushButton* clearDates_ = nullptr;
    OwnedTasks tasks_;
};

// A dialog of the inspirations shown as a route's page: a modal dialog over the page it was
// opened from, which a click beside it does not close; it pops when its child finishes.
class InspirationDialogPage : public QWidget, public ModalRoutePage {
    Q_OBJECT
public:
    InspirationDialogPage(QWidget* child, int preferredWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace verdane
