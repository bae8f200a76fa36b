#pragma once
// A menu whose anchor and entries the page supplies (toolbar "more" menus,
// the tag drop-down): a glass panel on the liquid-glass family, a plain
// surface-coloured panel on the classic family.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace verdane {

// Open or closed; the anchor toggles it, the entries close it.
class AppMenuController : public QObject {
    Q_OBJECT
public:
    explicit AppMenuController(QObject* parent = nullptr) : QObject(parent) {}
    bool isOpen() const { return open_; }
    void open() { setOpen(true); }
    void close() { setOpen(false); }
    void setOpen(bool open);

Q_SIGNALS:
    void openChanged(bool open);

private:
    bool open_ = false;
};

// Where the panel goes: its top-start corner at the anchor's point that
// `alignment` names, 8 lower, then moved inside the window's 8-px margin.
QRect appToolbarMenuPlacement(const QRect& window, const QRect& anchor, Qt::Alignment alignment, int width, int height);

class AppToolbarMenu : public QWidget {
    Q_OBJECT
public:
    using AnchorBuilder = std::function<QWidget*(AppToolbarMenu* menu, AppMenuController* controller)>;
    struct Options {
        AppMenuController* controller = nullptr;  // absent: the menu's own
        Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignRight;
        int width = 260;
    };

    AppToolbarMenu(QList<QWidget*> entries, AnchorBuilder anchor, Options options, QWidget* parent = nullptr);
    ~AppToolbarMenu() override;

    AppMenuController* controller() const { return controller_; }
    QWidget* anchor() const { return anchor_; }
    // The open panel's window, or null while closed.
    QWidget* panel() const { return popup_; }
    // The history entry held while open (0 when none).
    int historyEntry() const { return historyEntry_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync(bool open);
    void releasePopup();
    void openPanel();
    void closePanel();
    void forgetHistoryEntry();

    QList<QWidget*> entries_;
    QWidget* anchor_ = nullptr;
    QPointer<AppMenuController> controller_;
    Options options_;
    QPointer<QWidget> popup_;
    int historyEntry_ = 0;
};

}  // namespace verdane
