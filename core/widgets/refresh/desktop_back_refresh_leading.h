#pragma once
// The app bar's leading pair on a pushed page: a back button followed by the
// refresh button, or the back button alone when there is no refresh.
#include "core/widgets/refresh/desktop_refresh_button.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace verdane {

class DesktopBackRefreshLeading : public QWidget {
    Q_OBJECT
public:
    DesktopBackRefreshLeading(std::function<void()> back, DesktopRefreshButton::Refresh refresh,
                              const QString& refreshTooltip, QWidget* parent = nullptr);

    QToolButton* backButton() const { return back_; }
    // Null without a refresh.
    DesktopRefreshButton* refreshButton() const { return refresh_; }

private:
    QToolButton* back_ = nullptr;
    DesktopRefreshButton* refresh_ = nullptr;
};

}  // namespace verdane
