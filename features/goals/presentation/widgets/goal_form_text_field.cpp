#include "features/goals/presentation/widgets/goal_form_text_field.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/controls/app_validated_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

// The lines the text takes at the editor's width; measured here, because the
// editor lays its lines out only when it paints.
int goalFormWrappedLines(const QPlainTextEdit* edit) {
    const qreal width = edit->viewport()->width() - 2 * edit->document()->documentMargin();
    if (width <= 0) {
        return 1;
    }
    int lines = 0;
    for (const QString& paragraph : edit->toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, edit->font());
        QTextOption option;
        option.setWrapMode(edit->wordWrapMode());
        layout.setTextOption(option);
        layout.beginLayout();
        int taken = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++taken;
        }
        layout.endLayout();
        lines += std::max(1, taken);
    }
    return lines;
}

}  // namespace

GoalFormTextField::GoalFormTextField(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    QWidget* editor = nullptr;
    QFont font = this->font();
    font.setPixelSize(16);
    if (params_.maxLines > 1) {
        plain_ = new QPlainTextEdit;
        plain_->setFont(font);
        plain_->setTabChangesFocus(true);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain_->setFrameShape(QFrame::NoFrame);
        plain_->viewport()->installEventFilter(this);
        editor = plain_;
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
            sync();
            Q_EMIT changed();
        });
    } else {
        line_ = new QLineEdit;
        line_->setFont(font);
        line_->setMinimumHeight(44);
        editor = line_;
        connect(line_, &QLineEdit::textChanged, this, [this] {
            sync();
            Q_EMIT changed();
        });
    }
    AppInputDecoration decoration;
    decoration.labelText = params_.label;
    decoration.hintText = params_.hint;
    decorator_ = new AppInputDecorator(editor, appAdaptiveInputDecoration(this, decoration));
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("goal-form-counter"));
    counter_->setAlignment(Qt::AlignRight);
    setAppTextStyle(counter_, AppTextStyle::bodySmall);
    setAppSecondaryText(counter_);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(decorator_);
    column->addWidget(counter_);
    validated_ = new AppValidatedField(new AppAdaptiveFieldLabel(params_.label, box, params_.required),
                                       [this] { return params_.check ? params_.check() : std::nullopt; });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(validated_);
    sync();
}

QString GoalFormTextField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

QWidget* GoalFormTextField::edit() const {
    if (line_) {
        return line_;
    }
    return plain_;
}

void GoalFormTextField::setTrailingAccessory(QWidget* accessory) {
    trailing_ = accessory;
    trailing_->setParent(edit());
    edit()->installEventFilter(this);
    decorate();
    placeTrailingAccessory();
    trailing_->show();
}

void GoalFormTextField::placeTrailingAccessory() {
    if (!trailing_) {
        return;
    }
    // Level with the first line of a field of one line's height (48), at the right end inside the padding.
    const QSize size = trailing_->sizeHint();
    const QWidget* field = edit();
    trailing_->setGeometry(field->width() - size.width() - 8, std::max(0, (48 - size.height()) / 2), size.width(),
                           size.height());
}

bool GoalFormTextField::eventFilter(QObject* watched, QEvent* event) {
    if (trailing_ && watched == edit() && event->type() == QEvent::Resize) {
        placeTrailingAccessory();
    }
    // Laid out: what the frame and the theme's padding take is known, and a
    // new width wraps the text anew.
    if (plain_ && watched == plain_->viewport() && event->type() == QEvent::Resize) {
        chrome_ = plain_->height() - plain_->viewport()->height();
        sync();
    }
    return QWidget::eventFilter(watched, event);
}

bool GoalFormTextField::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        decorate();
    }
    return QWidget::event(event);
}

void GoalFormTextField::decorate() {
    AppInputDecoration decoration;
    decoration.labelText = params_.label;
    decoration.hintText = params_.hint;
    decoration.trailingRoom = trailing_ ? trailing_->sizeHint().width() : 0;
    decorator_->setDecoration(appAdaptiveInputDecoration(this, decoration));
    if (line_) {
        // A scrolled form hands its fields their minimum height: the minimum is the line with the
        // theme's padding around it, or the text is cut.
        line_->ensurePolished();
        line_->setMinimumHeight(std::max(44, line_->sizeHint().height()));
    }
}

void GoalFormTextField::sync() {
    counter_->setText(QString::number(text().size()) + u'/' + QString::number(params_.counterLimit));
    if (plain_) {
        // Grows with its lines, from one up to the most it shows.
        // The lines with the document's margins, plus the editor's own margin
        // below them (it counts a line as shown only above it), plus what the
        // frame and the theme's padding take around the viewport.
        const QFontMetrics metrics(plain_->font());
        const int lines = std::clamp(goalFormWrappedLines(plain_), 1, params_.maxLines);
        const int content =
            lines * metrics.lineSpacing() + int(std::ceil(3 * plain_->document()->documentMargin())) + 1;
        plain_->setFixedHeight(std::max(48, content + chrome_));
    }
}

}  // namespace verdane
