#pragma once
// Publishes to a widget subtree whether the expanded layout is allowed, and
// sets the display orientations again whenever the application becomes active.
#include "core/di/provider.h"

#include <QObject>

#include <memory>

class QWidget;

namespace verdane {

class AppDisplayModeController;

struct AppDisplayModeData {
    bool allowsExpandedLayout = true;

    // The flag of the nearest scope above `widget`; true when there is none.
    static bool allowsExpandedLayoutOf(const QWidget* widget);
    // Sets the flag for the views below `root`; they receive an AppScopeChangedEvent with `scopeKey`.
    static void publish(QWidget* root, bool allowsExpandedLayout);
    static const char* const scopeKey;
};

class AppDisplayModeScope : public QObject {
    Q_OBJECT
public:
    AppDisplayModeScope(QWidget* root, ProviderContainer& container);

    bool allowsExpandedLayout() const { return allowsExpandedLayout_; }

private:
    void publish();
    void onApplicationStateChanged(Qt::ApplicationState state);

    QWidget* root_ = nullptr;
    std::shared_ptr<AppDisplayModeController> controller_;
    bool supported_;
    bool allowsExpandedLayout_ = true;
    bool published_ = false;
};

}  // namespace verdane
