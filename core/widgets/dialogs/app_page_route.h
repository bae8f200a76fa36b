#pragma once
// A page pushed over the page of the router that shows its opener (or over
// the opener's window outside a router), without a location of its own: it
// covers that page until its app bar's back button, Escape or close() takes
// it away, and goes with that page. Pages opened from it stack above it.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace verdane {

class AppPageRoute : public QWidget {
    Q_OBJECT
public:
    ~AppPageRoute() override;

    // Shows `page` over the route page holding `context`.
    static AppPageRoute* push(QWidget* context, QWidget* page);
    // The page route showing `inside`, if any.
    static AppPageRoute* of(const QWidget* inside);

    QWidget* page() const { return page_; }
    void close();

Q_SIGNALS:
    // Once, when the route goes (closed, or gone with the page below it).
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppPageRoute(QWidget* host, QWidget* page);
    void announceClosed();

    QWidget* page_ = nullptr;
    // Takes the focus back when the route goes.
    QPointer<QWidget> opener_;
    int historyEntry_ = 0;
    bool announced_ = false;
};

// Pushes `page` and completes once its route has gone.
QCoro::Task<> pushAppPage(QWidget* context, QWidget* page);

}  // namespace verdane
