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
    // The bar is made again when the frame's language changes (a page is built
    // before the window places it); `localeChanged` then tells the page to refill.
    CheckinPageFrame(std::function<AppRefreshAppBar::Params()> bar, int maxWidth,
                     std::function<QCoro::Task<>()> pullRefresh, QWidget* parent = nullptr);

    // Empties the column; the page then adds its items to `column()`.
    QVBoxLayout* resetColumn();
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scrollArea() const { return area_; }
    // Makes the bar again from its parameters (its title or actions changed).
    void rebuildBar();
    // The title stands in the middle of the bar while the window has the
    // expanded landscape layout, after the leading buttons otherwise.
    void centreTitleWhenExpanded();

Q_SIGNALS:
    void localeChanged();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppRefreshAppBar::Params barParams();

    std::function<AppRefreshAppBar::Params()> barParams_;
    QWidget* bar_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    int maxWidth_;
    bool centresWhenExpanded_ = false;
    bool barCentred_ = false;
};

// A small headline-style label.
QWidget* checkinSectionLabel(const QString& text, bool bold = false, QWidget* parent = nullptr);
// A text button (flat).
QPushButton* checkinTextButton(const QString& text, const char* objectName, QWidget* parent = nullptr);
// A filled button whose leading icon is a widget (an agent icon that is read
// later, a progress ring): `lead` sits in the button's leading padding.
QPushButton* checkinFilledButton(const QString& text, const char* objectName, QWidget* lead, QWidget* parent = nullptr);

}  // namespace verdane
