#pragma once
// The controls the dynamic form places for its cards and fields: the
// collapsible numbered card, the choice tiles, the number field with steps
// and slider, and the slider over at most ten whole numbers. Each shows state
// the form owns and reports every change through the action it is given.
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/domain/tavix_form_rules.h"

#include <QFrame>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace verdane {

class TavixQuestionCard : public QFrame {
    Q_OBJECT
public:
    struct Params {
        int number = 1;
        QString title;
        QString titleKey;  // the title label's object name; empty for none
        bool expanded = true;
        bool complete = false;
        QString summary;
        std::function<void()> onToggle;
    };
    TavixQuestionCard(Params params, QWidget* body, QWidget* parent = nullptr);
    // A new look without rebuilding the body.
    void update(bool expanded, bool complete, const QString& summary);
    bool expanded() const { return expanded_; }
    QString summaryText() const;
    QWidget* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* body_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* summary_ = nullptr;
    QToolButton* toggle_ = nullptr;
    int number_;
    bool expanded_ = true;
    bool complete_ = false;
    bool styledForShow_ = false;  // the badge was styled in the theme of a shown window
    QString summaryValue_;
};

class TavixChoiceGrid : public QWidget {
    Q_OBJECT
public:
    TavixChoiceGrid(QList<TavixFormOption> options, QSet<QString> selected, bool multiple, bool enabled,
                    std::function<void(const QString&)> onToggle, QWidget* parent = nullptr);
    void setSelected(const QSet<QString>& selected);
    // Two columns when a column is at least 120 wide and every label fits in two lines there.
    static bool twoColumns(const QList<TavixFormOption>& options, const QFontMetrics& metrics, int width);
    int columns() const { return columns_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout(int width);
    QSet<QString> selected_;
    QList<TavixFormOption> options_;
    QList<QPushButton*> tiles_;
    bool multiple_;
    int columns_ = 1;
};

// The text of the field's number, with minus and plus steps and, for bounds
// at most 1000 apart, a slider.
class TavixNumberField : public QWidget {
    Q_OBJECT
public:
    TavixNumberField(TavixFormField field, QString text, bool enabled, std::function<void(const QString&)> onChanged,
                     QWidget* parent = nullptr);
    QString text() const;
    // Sets a value as a step or slide does (clamped, rounded) and reports it.
    void setValue(double value);
    void step(int direction);
    QLineEdit* editor() const { return editor_; }
    QSlider* slider() const { return slider_; }
    QPushButton* minusButton() const { return minus_; }
    QPushButton* plusButton() const { return plus_; }

private:
    void sync();
    std::optional<double> current() const;

    TavixFormField field_;
    std::function<void(const QString&)> onChanged_;
    std::optional<double> low_;
    std::optional<double> high_;
    QLineEdit* editor_ = nullptr;
    QPushButton* minus_ = nullptr;
    QPushButton* plus_ = nullptr;
    QSlider* slider_ = nullptr;
    bool enabled_;
};

// A slider over `range`, a value line and, for an optional field, a clear button.
class TavixIntegerSliderField : public QWidget {
    Q_OBJECT
public:
    TavixIntegerSliderField(TavixIntegerRange range, QString text, bool enabled, bool clearable,
                            std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void select(qint64 value);
    void clear();
    QSlider* slider() const { return slider_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    TavixIntegerRange range_;
    QString text_;
    std::function<void(const QString&)> onChanged_;
    QLabel* value_ = nullptr;
    QSlider* slider_ = nullptr;
    QToolButton* clear_ = nullptr;
    bool enabled_;
};

}  // namespace verdane
