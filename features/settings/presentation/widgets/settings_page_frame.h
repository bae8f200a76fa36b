#pragma once
// The frame of a settings page: its app bar (the network-status title and,
// where the page can go back, the back button) over one scrolling column, at
// most 760 wide and top-centred in the expanded landscape layout. The page
// builds its column again whenever the language or the theme changes, or
// when it asks for it after a change of what it shows, keeping the scroll
// position and the focused control.
#include <QCoroTask>
#include <QMargins>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace verdane {

class SettingsPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPageFrame(QWidget* parent = nullptr);

    // Builds again once control returns to the event loop; repeated asks build once.
    void scheduleRebuild();
    // Builds again at once.
    void rebuildNow();
    int buildCount() const { return builds_; }

protected:
    virtual QString title() const = 0;
    // Adds the column's rows.
    virtual void buildBody(QVBoxLayout* column) = 0;
    virtual QMargins bodyMargins() const { return {16, 12, 16, 32}; }
    // True: the column's own stretches share the visible height; otherwise the rows sit at the top.
    virtual bool fillsHeight() const { return false; }
    // A refresh for the app bar's button and a pull on the column; none by default.
    virtual std::function<QCoro::Task<>()> refreshAction() { return {}; }
    virtual QString refreshTooltip() const { return {}; }
    virtual bool centresTitle() const { return false; }
    // Builds the first time; call at the end of the page's constructor.
    void buildNow();
    bool event(QEvent* event) override;

private:
    void restyleText();

    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool rebuildScheduled_ = false;
    int builds_ = 0;
};

// A content panel of rows flush with its edges.
QWidget* settingsPanel(const QList<QWidget*>& rows, double radius, const QString& key = {});
// A heading above a group of rows, and the note under it.
QWidget* settingsHeading(const QString& text);
QWidget* settingsNote(const QString& text);
// "设置保存失败，已恢复之前的状态" in the current language, in a snack bar.
void showSettingSaveFailed(QWidget* context);

}  // namespace verdane
