#pragma once
// The furniture the course pages share: a centred scrolling column, tiles on
// the practice card surface, headings and lines of text.
#include "core/di/async_value.h"
#include "core/network/snapshots/cache_first.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

// A scrolling column, centred and at most `maxWidth` wide; with a refresh
// action, pulling it down runs that action.
class CoursePageColumn : public QWidget {
    Q_OBJECT
public:
    explicit CoursePageColumn(int maxWidth, std::function<QCoro::Task<>()> pullRefresh = {}, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Removes everything from the column.
    void clear();

private:
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

enum class CourseTileEnd { chevron, padlock, refresh, none };

struct CourseTileParams {
    QString objectName;
    char32_t glyph = 0;
    QString title;
    QString subtitle;
    QString trailing;  // a value before the end mark
    CourseTileEnd end = CourseTileEnd::chevron;
    bool enabled = true;
    std::optional<QColor> fill;  // opaque, without the surface tint
    std::function<void()> onTap;
};
QWidget* courseTile(CourseTileParams params);

// A card whose header opens and closes the body under it; `onToggle` hears
// the new state. The body is made once, when the card is made.
struct CourseExpandingCardParams {
    QString objectName;
    char32_t glyph = 0;
    std::optional<QColor> glyphColor;  // else the primary colour
    QString title;
    int titleLines = 0;  // 0: as many as the title needs
    QString subtitle;
    QString trailing;
    std::optional<QColor> trailingColor;
    QWidget* body = nullptr;
    bool expanded = false;
    std::function<void(bool)> onToggle;
};
QWidget* courseExpandingCard(CourseExpandingCardParams params);

// A value tile of a balances card: label above a large value, and a note under it when given.
QWidget* courseValueTile(const QString& objectName, char32_t glyph, const QString& label, const QString& value,
                         CourseTileEnd end, std::function<void()> onTap, const QString& note = {});
// A card that holds one line of text: an empty list's message.
QWidget* courseNoteCard(const QString& text, const QString& objectName);

// A failed read's line and a read's quiet placeholder.
QWidget* courseReadFailureView(QWidget* context, const std::exception_ptr& error);
QWidget* courseReadPlaceholder();
// A read's view: the value's view (also while it is refreshed and after a
// passing failure), the failure's message as a line, or the quiet placeholder.
template <typename T, typename OnValue>
QWidget* courseReadView(QWidget* context, const AsyncValue<T>& value, OnValue&& onValue) {
    return whenCached(
        value, [&](const T& shown) -> QWidget* { return onValue(shown); },
        [context](const std::exception_ptr& error) { return courseReadFailureView(context, error); },
        [] { return courseReadPlaceholder(); });
}
// A box of views one under the other; `list` is its layout.
QWidget* courseListBox(QVBoxLayout*& list);
// A holder whose one view `courseReplace` swaps.
QWidget* courseHolder(const QString& objectName);
void courseReplace(QWidget* holder, QWidget* shown);

// A course time as the course pages show it; none reads "未设置".
QString courseTimeText(const QWidget* context, std::optional<qint64> epochMs);

QLabel* courseHeading(const QString& text);
QLabel* courseLine(const QString& text, const QString& objectName = {});

namespace courseGlyph {
inline constexpr char32_t book = 0xEA19;
inline constexpr char32_t padlock = 0xE897;
inline constexpr char32_t chevron = 0xE5CC;
inline constexpr char32_t check = 0xE86C;
inline constexpr char32_t school = 0xE80C;
inline constexpr char32_t receipt = 0xE8B0;
inline constexpr char32_t play = 0xE037;
inline constexpr char32_t calendar = 0xE935;
inline constexpr char32_t history = 0xE889;
inline constexpr char32_t layers = 0xE53B;
inline constexpr char32_t plus = 0xE145;
inline constexpr char32_t minus = 0xE15B;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t volunteer = 0xEA70;
inline constexpr char32_t assignment = 0xE85D;
inline constexpr char32_t expandMore = 0xE5CF;
inline constexpr char32_t expandLess = 0xE5CE;
inline constexpr char32_t replay = 0xE042;
inline constexpr char32_t compare = 0xE915;
inline constexpr char32_t send = 0xE163;
inline constexpr char32_t review = 0xE8AF;
inline constexpr char32_t help = 0xE8FD;
}  // namespace courseGlyph

}  // namespace verdane
