#pragma once
// Shows the router's top page. Pages of a shell route are shown inside that
// shell's scaffold, which is built once and kept while its pages are shown.
// Page widgets of the stack are kept, so popping reveals the page as it was.
// Modal pages (ModalRoutePage) lie over the whole view, above the page below them.
#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QStackedLayout;
class QStackedWidget;

namespace verdane {

class AppRouter;
struct RouteMatch;

class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);

    // The widget of the top page (inside its shell, if any).
    QWidget* currentPage() const;
    // The router view showing `inside`, or null.
    static RouterView* of(const QWidget* inside);
    // The stack index of the page holding `inside`, or -1.
    int pageIndexOf(const QWidget* inside) const;
    AppRouter& router() const { return router_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shell {
        QPointer<QWidget> scaffold;
        QPointer<QStackedWidget> content;
    };
    struct Page {
        QString pageKey;
        QPointer<QWidget> widget;
    };
    void sync();
    QWidget* buildPage(const RouteMatch& match);
    Shell& shellFor(int index);

    AppRouter& router_;
    QStackedLayout* layout_ = nullptr;
    std::map<int, Shell> shells_;
    std::vector<Page> pages_;
    int shownShell_ = -1;  // the shell around the top page, -1 for none
};

}  // namespace verdane
