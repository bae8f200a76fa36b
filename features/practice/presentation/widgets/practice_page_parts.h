#pragma once
// The pieces the practice pages are made of: a page with a refresh app bar
// over one centred, pull-to-refresh column that its owner fills anew on every
// change, labels and buttons in the practice look, the confirmation and the
// action dialogs, and a short message at the foot of the window.
#include <QCoroTask>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "core/theme/app_typography.h"

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

// Material symbols the practice pages draw.
namespace practice_glyph {
inline constexpr char32_t tune = 0xE429, route = 0xEACD, insights = 0xF092, notifications = 0xE7F4,
                          editNote = 0xE745, add = 0xE145, moreVert = 0xE5D4, chevronRight = 0xE5CC,
                          info = 0xE88E, taskAlt = 0xE2E6, leaf = 0xEA35, checkCircle = 0xE86C,
                          calendar = 0xEBCC, refresh = 0xE5D5, lockClock = 0xEF57, schedule = 0xE8B5,
                          arrowForward = 0xE5C8, arrowBack = 0xE5C4, book = 0xEA19, share = 0xE80D,
                          dataObject = 0xEAD3, fileOpen = 0xEAF3, link = 0xE157, deleteOutline = 0xE92E,
                          dragHandle = 0xE25D, edit = 0xE3C9, removeCircle = 0xE15C, search = 0xE8B6,
                          expandMore = 0xE5CF, expandLess = 0xE5CE, person = 0xE7FD, sprout = 0xEB4C, check = 0xE5CA;
}  // namespace practice_glyph

class PracticeColumnPage : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString objectName;
        int maxWidth = 900;
        QMargins padding{16, 16, 16, 16};
        // Whether the app bar and the pull-to-refresh run refreshPage().
        bool refreshable = false;
    };
    explicit PracticeColumnPage(Params params, QWidget* parent = nullptr);

    // Replaces the app bar when the title changed.
    void setTitle(const QString& title);
    // The rows, emptied by clearRows().
    QVBoxLayout* rows() const { return rows_; }
    void clearRows();
    QScrollArea* scrollArea() const { return scroll_; }
    // How wide the centred column may grow.
    void setContentMaxWidth(int width);
    // Scrolls `row` into view once the rows being made are laid out, instead of keeping the old offset.
    void bringIntoView(QWidget* row);

protected:
    // Fills the rows; called again when the theme or the language changes.
    virtual void render() = 0;
    // What the app bar's refresh and the pull-to-refresh run.
    virtual QCoro::Task<> refreshPage();
    bool event(QEvent* event) override;

private:
    Params params_;
    QString title_;
    QWidget* barHolder_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    void restoreAfterRows();
    // What clearRows() keeps for the rows made after it.
    std::optional<int> keptOffset_;
    QString keptFocus_;
    QPointer<QWidget> shownRow_;
};

// A word-wrapped label in a text style.
QLabel* practiceLabel(const QString& text, AppTextStyle style = AppTextStyle::bodyMedium,
                      const QString& objectName = {});
// A label in the theme's error colour (or the subdued colour).
QLabel* practiceColouredLabel(const QWidget* look, const QString& text, bool error, const QString& objectName = {});
// Secondary text by the theme's own rule for it, without a style sheet of the
// label's own (cheaper to build); not for dialog content, whose sheet sets its text colour.
QLabel* practiceSecondaryLabel(const QString& text, const QString& objectName = {});
// The "length/limit" counter below a field with a maximum length, following its text.
QLabel* practiceLengthCounter(const QWidget* look, QLineEdit* field);
// A flat text button.
QPushButton* practiceTextButton(const QString& text, const QString& objectName = {});
// A filled or outlined button in the practice action style, with an optional symbol.
QPushButton* practiceActionButton(const QWidget* look, const QString& text, bool filled,
                                  std::optional<char32_t> glyph = std::nullopt, const QString& objectName = {});
// A tool button with one symbol and its tooltip.
QWidget* practiceIconButton(const QWidget* look, char32_t glyph, const QString& tooltip,
                            std::function<void()> onClick, const QString& objectName = {});

// "取消" / "确认"; true only for "确认".
QCoro::Task<bool> practiceConfirm(QWidget* context, QString title, QString message);

// A dialog without a title whose rows each close it with their value.
struct PracticeActionRow {
    QString label;
    QString subtitle;
    QString value;  // empty: a row that is only shown
    QString objectName;
};
QCoro::Task<std::optional<QString>> practiceChooseAction(QWidget* context, std::vector<PracticeActionRow> rows,
                                                         QString objectName, QString title = {},
                                                         bool scrollable = false);

// A short message at the foot of the window.
void practiceSnack(QWidget* context, const QString& text);

}  // namespace verdane
