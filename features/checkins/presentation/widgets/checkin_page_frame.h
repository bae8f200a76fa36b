#pragma once
// The frame of the check-in pages: the app bar (title, refresh, actions)
// over a scrolling column held top-centred at a maximum width, which the page
// refills whenever its state changes; pulling the column down refreshes.
#include "core/widgets/refresh/app_refresh_app_bar.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

class CheckinPageFrame : public QWidget {
    Q_OBJECT
public:
    CheckinPageFrame(AppRefreshAppBar::Params bar, int maxWidth, std::function<QCoro::Task<>()> pullRefresh,
                     QWidget* parent = nullptr);

    // Empties the column; the page then adds its items to `column()`.
    QVBoxLayout* resetColumn();
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scrollArea() const { return area_; }

private:
    QScrollArea* area_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    int maxWidth_;
};

// A small headline-style label.
QWidget* checkinSectionLabel(const QString& text, bool bold = false, QWidget* parent = nullptr);
// A text button (flat).
QPushButton* checkinTextButton(const QString& text, const char* objectName, QWidget* parent = nullptr);

}  // namespace verdane
