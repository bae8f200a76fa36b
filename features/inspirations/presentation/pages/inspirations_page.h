#pragma once
// The inspirations section: the pinned section, the local drafts and the
// records, from the cached answers at once and live behind them. A change
// elsewhere while the list is scrolled down only raises an updates button.
#include "core/di/provider.h"

#include <QToolButton>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;
class QPushButton;

namespace verdane {

class InspirationsListController;

class InspirationsPage : public QWidget {
    Q_OBJECT
public:
    explicit InspirationsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~InspirationsPage() override;

    InspirationsListController* controller() const { return controller_.get(); }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* updatesButton() const { return updates_; }

private:
    void rebuild();
    void openRecord(const QString& id);
    void edit(std::optional<QString> localId);
    QCoro::Task<> showFilters();
    bool atTop() const;

    ProviderContainer& container_;
    std::shared_ptr<InspirationsListController> controller_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QPushButton* updates_;
    bool filterOpen_ = false;
    ProviderSubscription refresh_;
    ProviderSubscription search_;
};

// The app bar's search button of the section: asks the page to show its filters.
class InspirationSearchButton : public QToolButton {
    Q_OBJECT
public:
    explicit InspirationSearchButton(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace verdane
