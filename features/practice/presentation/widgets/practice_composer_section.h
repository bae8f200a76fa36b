#pragma once
// One section of the practice entry composer: a card with a coloured icon,
// a bold label, the summary while collapsed, a remove button and a toggle.
// Its body stays built while hidden, so nothing typed is lost.
#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace verdane {

class PracticeCardSurface;

class PracticeComposerSection : public QWidget {
    Q_OBJECT
public:
    struct Look {
        char32_t glyph = 0;
        QColor color;
        QString label;
        QString removeTooltip;
    };
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> remove;
    };
    PracticeComposerSection(QString sectionId, QWidget* body, Actions actions, QWidget* parent = nullptr);

    const QString& sectionId() const { return sectionId_; }
    QWidget* body() const { return body_; }
    bool expanded() const { return expanded_; }
    QString summaryText() const;
    QToolButton* removeButton() const { return remove_; }
    QToolButton* toggleButton() const { return toggle_; }

    // What the section shows now; the summary is shown only while collapsed and not blank.
    void sync(const Look& look, bool expanded, const QString& summary, bool enabled);

private:
    QString sectionId_;
    Actions actions_;
    QWidget* body_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* summary_ = nullptr;
    QToolButton* remove_ = nullptr;
    QToolButton* toggle_ = nullptr;
    bool expanded_ = false;
    char32_t shownGlyph_ = 0;
    QColor shownColor_;
};

// Gives a growing multi-line field of the composer room for its lines (the
// shared field leaves out the theme's padding) and at least `minLines` lines.
void practiceFitLines(QPlainTextEdit* edit, int minLines = 1);

// A glyph of the icon font as a small picture.
QPixmap practiceGlyphPixmap(char32_t glyph, const QColor& color, int size);

}  // namespace verdane
