/*
 * Builds a card from a failed operation: its message, a hint for the recovery advice, the names of
 * the rejected fields and a retry button. rebuild() makes these children from the stored error and
 * the present locale, first in the constructor and again on a locale change, while paintEvent
 * draws the frame behind them from the theme. Hints and field names pass through two tables of
 * text keys, and a value without a key adds no line.
 */
#include "core/widgets/diagnostics/operation_error_panel.h"

#include "core/localization/topic_texts.h"
#include "core/network/api/operation_recovery.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace verdane {
namespace {

// The switch has no default label, so a compiler can warn when an enumerator is added without a
// decision here; the return after it serves values outside the enumeration.
std::optional<QString> hintKey(OperationRecovery recovery) {
    switch (recovery) {
        case OperationRecovery::editInput:
            return QStringLiteral("editHint");
        case OperationRecovery::refreshState:
            return QStringLiteral("refreshHint");
        case OperationRecovery::contactAdmin:
            return QStringLiteral("adminHint");
        case OperationRecovery::reauthenticate:
            return QStringLiteral("loginHint");
        case OperationRecovery::reviewCost:
            return QStringLiteral("priceHint");
        case OperationRecovery::recoverOriginal:
            return QStringLiteral("pending");
        case OperationRecovery::updateClient:
            return QStringLiteral("updateHint");
        case OperationRecovery::retryRead:
        case OperationRecovery::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> labelKey(const QString& field) {
    static const QHash<QString, QString> labels{{QStringLiteral("title"), QStringLiteral("title")},
                                                {QStringLiteral("content"), QStringLiteral("content")},
                                                {QStringLiteral("tagIds"), QStringLiteral("tags")},
                                                {QStringLiteral("name"), QStringLiteral("tagName")},
                                                {QStringLiteral("recordedAt"), QStringLiteral("recordedTime")}};
    const auto found = labels.constFind(field);
    return found == labels.constEnd() ? std::nullopt : std::optional<QString>(found.value());
}

QLabel* line(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

AppLocalizations appLocalizationsOf(const QWidget* widget) {
    const AppLocale locale = AppLocale::fromQLocale(widget ? widget->locale() : QLocale());
    return lookupAppLocalizations(AppLocalizations::isSupported(locale) ? locale
                                                                        : AppLocale{QStringLiteral("en"), {}, {}});
}

// error_ is declared before shown_, so it is already set when shown_ is made from it; the
// parameter itself has been moved from by then. The layout has to exist before rebuild(), which
// fills the one it finds.
OperationErrorPanel::OperationErrorPanel(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QFrame(parent), error_(std::move(error)), shown_(error_), retry_(std::move(retry)) {
    setObjectName(QStringLiteral("operation-error-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    rebuild();
}

QStringList OperationErrorPanel::fieldLabelKeys(const QStringList& fieldPaths) {
    QStringList keys;
    for (const QString& path : fieldPaths) {
        // The cut starts at the full length and moves to the nearest stop. "content.blocks[2]" has
        // stops at 7 and 14, so "content" is looked up; "tagIds[0]" and "tagIds[1]" both give
        // "tags", which is listed once.
        qsizetype cut = path.size();
        for (QChar stop : {QLatin1Char('.'), QLatin1Char('[')}) {
            if (const qsizetype at = path.indexOf(stop); at >= 0) {
                cut = std::min(cut, at);
            }
        }
        if (const auto key = labelKey(path.left(cut)); key && !keys.contains(*key)) {
            keys.append(*key);
        }
    }
    return keys;
}

bool OperationErrorPanel::event(QEvent* event) {
    // Texts are fixed when the children are made, so another locale needs new children. The card's
    // fill and border are read from the theme in paintEvent, so a repaint renews them.
    if (event->type() == QEvent::LocaleChange) {
        rebuild();
    } else if (event->type() == AppScopeChangedEvent::eventType()) {
        update();
    }
    return QFrame::event(event);
}

void OperationErrorPanel::rebuild() {
    QLayout* layout = this->layout();
    // A layout item does not own its widget, so both are deleted; otherwise the old children would
    // stay on the card beneath the new ones.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations texts = appLocalizationsOf(this);
    const OperationFailureDetails details = OperationFailureDetails::fromError(error_);

    layout->addWidget(new DiagnosticErrorMessage(shown_, {}, Qt::AlignLeading, true, this));

    if (const auto key = hintKey(details.recovery)) {
        QLabel* hint = line(v149Text(texts, *key), this);
        hint->setObjectName(QStringLiteral("operation-error-hint"));
        layout->addWidget(hint);
    }
    if (const QStringList keys = fieldLabelKeys(details.fieldErrors); !keys.isEmpty()) {
        QStringList labels;
        for (const QString& key : keys) {
            labels.append(v149Text(texts, key));
        }
        QLabel* fields = line(v149Text(texts, QStringLiteral("fieldsHint"), {labels.join(QStringLiteral("、"))}), this);
        fields->setObjectName(QStringLiteral("operation-error-fields"));
        layout->addWidget(fields);
    }
    // An empty function means the operation cannot be repeated from here, and the card then has no
    // button.
    if (retry_) {
        auto* button = new QPushButton(verdaneGlyphIcon(refreshCodePoint, AppTheme::of(this)->scheme.primary),
                                       v149Text(texts, QStringLiteral("retry")), this);
        button->setObjectName(QStringLiteral("operation-error-retry"));
        connect(button, &QPushButton::clicked, this, [this] { retry_(); });
        static_cast<QVBoxLayout*>(layout)->addWidget(button, 0, Qt::AlignLeading);
    }
}

void OperationErrorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    // Half a pixel inwards, a pen 1 wide covers whole pixels: centred on 0.5 it fills 0 to 1 and
    // is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = theme->cornerShape(box, theme->radii.card);
    painter.fillPath(shape, theme->liquid() ? appThemeLiquidContentCardFill(this) : theme->scheme.surfaceContainerLow);
    painter.setPen(QPen(theme->liquid() ? appThemeLiquidContentCardBorder(this) : theme->scheme.outlineVariant, 1));
    painter.drawPath(shape);
}

}  // namespace verdane
