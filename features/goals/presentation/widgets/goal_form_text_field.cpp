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
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace verdane {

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
    decorator_->setDecoration(appAdaptiveInputDecoration(this, decoration));
}

void GoalFormTextField::sync() {
    counter_->setText(QString::number(text().size()) + u'/' + QString::number(params_.counterLimit));
    if (plain_) {
        // Grows with its lines, from one up to the most it shows.
        const QFontMetrics metrics(plain_->font());
        int lines = 0;
        for (QTextBlock block = plain_->document()->begin(); block.isValid(); block = block.next()) {
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        }
        lines = std::clamp(lines, 1, params_.maxLines);
        plain_->setFixedHeight(std::max(48, lines * metrics.lineSpacing() + 30));
    }
}

}  // namespace verdane
