#pragma once
// The frame of the calendar pages: the app bar, a scrolling body centred at
// a maximum width, and an optional bar below it. Pages are built before they
// are placed in a window, so their views are built again once the frame is
// shown there and whenever the theme or the language above it changes: the
// frame calls the page's render step then.
#include "core/widgets/refresh/app_refresh_app_bar.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace verdane {

class CalendarPageFrame : public QWidget {
    Q_OBJECT
public:
    CalendarPageFrame(int maxWidth, std::function<void()> render, QWidget* parent = nullptr);

    // Replaces the app bar.
    void setAppBar(AppRefreshAppBar::Params params);
    // The body's column; views built for it take bodyWidget() as their parent.
    QVBoxLayout* body() const { return body_; }
    QWidget* bodyWidget() const { return bodyWidget_; }
    // Removes the body's views (deleted later: one of them may be running a click).
    void clearBody();
    QScrollArea* scroll() const { return scroll_; }
    // The bar below the body, centred like it.
    void setFooter(QWidget* footer);

protected:
    bool event(QEvent* event) override;

private:
    // Puts the kept scroll offset back once the rebuilt body is laid out.
    void restoreOffset(bool again);
    std::function<void()> render_;
    QWidget* appBarHolder_ = nullptr;
    QWidget* bodyWidget_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    int maxWidth_;
    bool shown_ = false;
    std::optional<int> keptOffset_;
};

// `content` at most `maxWidth` wide, centred.
QWidget* calendarCentred(QWidget* content, int maxWidth);

}  // namespace verdane
