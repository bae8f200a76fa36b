#pragma once
// The shared pieces of the inspiration pages: shown tag names, record dates,
// tag chips, the bands of the list's note card and the tag picker of the editor and
// the filter dialog.
#include "features/inspirations/domain/inspiration_entities.h"

#include <QFrame>
#include <QSet>
#include <QStringList>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QWidgetAction;

namespace verdane {

struct InspirationExcerpt;

QString inspirationText(const QWidget* context, const QString& key, const QStringList& arguments = {});
// "IMPORTANT" and "CASUAL" in the app's language, any other tag by its name.
QString inspirationTagName(const QWidget* context, const InspirationTag& tag);
// The local medium date, " · " and the time of day.
QString inspirationDate(const QWidget* context, qint64 epochMs);
QIcon inspirationIcon(const QWidget* context, const char* name, int size = 18);
// A Material Symbols glyph by its code point, for icons outside the named table.
QIcon inspirationGlyph(const QWidget* context, char32_t codePoint, int size = 18);
// The card excerpt of a markdown text as rich text in the theme's colours.
QString inspirationExcerptHtml(const QWidget* context, const QString& markdown);
// The same from an excerpt already made.
QString inspirationExcerptHtml(const QWidget* context, const InspirationExcerpt& excerpt);

// One chip per tag: green for built-in tags, blue for the user's own.
class InspirationTagChips : public QWidget {
    Q_OBJECT
public:
    InspirationTagChips(const std::vector<InspirationTag>& tags, bool compact, QWidget* parent = nullptr);
};

// The fixed bands of a list card, measured on "Ag国🙂" in each style: the
// header (with room for a pin button), the title and excerpt lines, the text
// block and the tag row. 16 pixels frame the card and 10 part the bands.
struct InspirationCardBands {
    int header = 0;
    int titleLine = 0;
    int previewLine = 0;
    int text = 0;
    int tags = 0;
    int total() const { return header + 32 + 10 + text + 10 + tags; }
};
InspirationCardBands inspirationCardBands(const QWidget* context, bool withPin);
// The fixed content height of a card.
int inspirationCardContentHeight(const QWidget* context, bool withPin);

// A button that shows the chosen tags and opens a menu of checkable tags under
// a search field (each opening starts with an empty search; a tag matches when
// its shown name holds the trimmed search, case ignored). A ticked tag can
// always be unticked; an unticked one is disabled once `limit` tags are
// chosen. Never changes the selection itself: `onChange` gets the new one.
class InspirationTagPicker : public QToolButton {
    Q_OBJECT
public:
    InspirationTagPicker(std::vector<InspirationTag> available, QStringList selected, bool filterMode,
                         std::optional<qint64> limit, std::function<void(QStringList)> onChange,
                         QWidget* parent = nullptr);
    void setSelection(std::vector<InspirationTag> available, QStringList selected);
    QStringList selection() const { return selected_; }
    QLineEdit* searchField() const { return search_; }

private:
    void rebuildMenu();
    void refreshText();
    void filterRows();

    std::vector<InspirationTag> available_;
    QStringList selected_;
    bool filterMode_;
    std::optional<qint64> limit_;
    std::function<void(QStringList)> onChange_;
    QLineEdit* search_ = nullptr;
    QWidgetAction* searchRow_ = nullptr;
    QAction* noMatch_ = nullptr;
    // The rows of the available tags with their shown names, in menu order.
    std::vector<std::pair<QAction*, QString>> tagRows_;
};

}  // namespace verdane
