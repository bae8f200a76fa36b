#pragma once
// The shared look of the Tavix pages: the form background and input style,
// chips, framed panels, question sections, the schema notice, error and empty
// states, the responsive two-column grid and the markdown body. The check-in,
// assignment, course-summary and comparison pages use them as they are.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

// The low surface-container colour, else the surface colour.
QColor tavixFormBackground(const QWidget* widget);
// The style sheet of a Tavix text input: a filled, rounded (12) field with 14
// of padding, the outline-variant border, the error colour with an error.
QString tavixInputDecoration(const QWidget* widget, bool hasError = false);
// Text and accents on primary-container surfaces: none and primary on the
// classic light preset, onPrimaryContainer on every other.
std::optional<QColor> tavixPrimaryContainerTextColor(const QWidget* widget);
QColor tavixPrimaryContainerAccentColor(const QWidget* widget);

// Colours that follow the theme of the window a view ends up in: views are
// often built before they are placed, so a role is recorded on the widget and
// applied (again) when the view is shown. Roles: "muted" (onSurfaceVariant),
// "error", "outline", "primary"; an input marked with tavixMarkInput gets the
// input decoration.
void tavixSetColourRole(QWidget* widget, const char* role);
void tavixMarkInput(QWidget* input);
// Applies the roles of `root` and its children with `root`'s theme.
void tavixApplyThemeColours(QWidget* root);

// A pill of a label (and an optional leading icon) in a colour.
class TavixStatusChip : public QLabel {
    Q_OBJECT
public:
    TavixStatusChip(QString label, QColor colour, QWidget* parent = nullptr);
    // A chip in the primary colour of whatever theme it is shown in.
    static TavixStatusChip* primary(QString label, QWidget* parent = nullptr);
    QColor colour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The pill and the label in the colour (blended toward the text colour on
    // dark themes), drawn with the theme the chip is shown in.
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool primary_ = false;
};

struct TavixPanelLook {
    int padding = 14;
    int radius = 12;
    std::optional<QColor> fill;
    bool bordered = false;
};

// A framed panel around a child: the tinted liquid content card on the
// liquid-glass family, the fill (else the lowest surface) with an optional
// outline-variant border on the classic family.
class TavixContentPanel : public QFrame {
    Q_OBJECT
public:
    TavixContentPanel(QWidget* child, TavixPanelLook look = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavixPanelLook look_;
};

// A question's label (a heading), its description, and its children indented
// from a 2-wide line on their starting side.
class TavixFormQuestionSection : public QWidget {
    Q_OBJECT
public:
    TavixFormQuestionSection(const TavixFormQuestion& question, const QList<QWidget*>& children,
                             QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// Why a form cannot be shown (update the app, or refresh), and that answers are kept.
class TavixFormSchemaNotice : public TavixContentPanel {
    Q_OBJECT
public:
    explicit TavixFormSchemaNotice(const TavixFormSchema& schema, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* label_ = nullptr;
};

// An error with its details button and a retry button.
class TavixErrorView : public QWidget {
    Q_OBJECT
public:
    TavixErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* icon_ = nullptr;
};

// An icon, a title and a message, centred.
class TavixEmptyView : public QWidget {
    Q_OBJECT
public:
    // `iconName` is a name of the symbol font's icon table, such as "history".
    TavixEmptyView(QString iconName, QString title, QString message, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    char32_t glyph_;
    QLabel* icon_ = nullptr;
};

// Children in rows of tavixResponsiveGridColumns(width); the last row padded with an empty cell.
class TavixResponsiveGrid : public QWidget {
    Q_OBJECT
public:
    explicit TavixResponsiveGrid(QList<QWidget*> children, double minItemWidth = 400, int maxColumns = 2,
                                 int spacing = 12, QWidget* parent = nullptr);
    int columns() const { return columns_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout(int width);
    QList<QWidget*> children_;
    double minItemWidth_;
    int maxColumns_;
    int spacing_;
    int columns_ = 0;
};

// A page's main button: in the expanded landscape layout right-aligned and
// held between 220 and 320 wide; otherwise the button itself, unchanged.
QWidget* tavixAdaptiveAction(QPushButton* button, const QWidget* context);

// Markdown through the app's markdown body, selectable, one fenced block unwrapped.
QWidget* tavixMarkdownBody(const QString& markdown, QWidget* parent = nullptr);

}  // namespace verdane
