/*
 * Colours come from the theme of the place where a widget is finally shown, so most are looked up
 * late. Constructors build labels and layouts and record roles and input marks as dynamic
 * properties; showEvent then calls tavixApplyThemeColours, which turns those properties into
 * palettes and style sheets. The chip and the panel skip that step and read the theme each time
 * they paint. The grid works without a QLayout: it measures its children for a given width and
 * sets their geometry itself when resized.
 */
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/icons/verdane_icons.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "features/tavix/domain/tavix_form_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The reference points into the theme found for `widget` at this moment. Callers here hold it for
// one call only and look it up again next time, which is how a widget follows a change of window
// or theme.
const AppColorScheme& tavixScheme(const QWidget* widget) { return AppTheme::of(widget)->scheme; }

bool tavixGlass(const QWidget* widget) { return AppThemeVisuals::of(widget).family == AppThemeFamily::liquidGlass; }

// `pointDelta` is added to the label's inherited point size, so the inherited font must be sized
// in points: Qt reports -1 for a font sized in pixels. Bold is set either way, so a false `bold`
// also clears an inherited bold.
QLabel* tavixText(const QString& text, int pointDelta, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + pointDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

// Only records the role; no colour changes until tavixApplyThemeColours next runs over the widget.
// The text is copied, so `role` need not outlive the call.
void tavixSetColourRole(QWidget* widget, const char* role) {
    widget->setProperty("tavixColourRole", QString::fromLatin1(role));
}

// The mark is read in two ways that must agree: as a bool in the walk of tavixApplyThemeColours,
// and as the text "true" in the selector of the sheet built there.
void tavixMarkInput(QWidget* input) { input->setProperty("tavixInput", true); }

// Safe to repeat on every show: a palette or sheet is set only where it differs from the present
// one. Roles take the scheme looked up for the widget itself, inputs the one of `root`.
void tavixApplyThemeColours(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants at any depth but not `root`, which may carry a role or a
    // mark of its own.
    widgets.prepend(root);
    QList<QWidget*> inputs;
    for (QWidget* widget : widgets) {
        const QString role = widget->property("tavixColourRole").toString();
        if (!role.isEmpty()) {
            const AppColorScheme& scheme = tavixScheme(widget);
            // "muted" has no branch: it, like any other non-empty role not named here, ends at
            // onSurfaceVariant.
            const QColor colour = role == u"error"     ? scheme.error
                                  : role == u"outline" ? scheme.outline
                                  : role == u"primary" ? scheme.primary
                                                       : scheme.onSurfaceVariant;
            QPalette palette = widget->palette();
            // Setting a palette sends change events and passes the colour on to child widgets, so
            // an unchanged colour is left alone.
            if (palette.color(QPalette::WindowText) != colour) {
                palette.setColor(QPalette::WindowText, colour);
                widget->setPalette(palette);
            }
        }
        if (widget->property("tavixInput").toBool()) {
            inputs.append(widget);
        }
    }
    if (inputs.isEmpty()) {
        return;
    }
    // The rule goes on each marked input, not on the root: a sheet on the root
    // would put every widget below it through style-sheet styling, which costs
    // a long form more than building it.
    const QString sheet = QStringLiteral("QPlainTextEdit[tavixInput=\"true\"], QLineEdit[tavixInput=\"true\"] { %1 }")
                              .arg(tavixInputDecoration(root));
    // The sheet is the one without an error, and it replaces whatever sheet a marked input has,
    // including one with an error border. Its selectors match QPlainTextEdit and QLineEdit, so a
    // mark on another kind of widget has no visible effect.
    for (QWidget* input : inputs) {
        if (input->styleSheet() != sheet) {
            input->setStyleSheet(sheet);
        }
    }
}

QColor tavixFormBackground(const QWidget* widget) {
    const AppColorScheme& scheme = tavixScheme(widget);
    // An invalid colour means that the scheme does not define this surface.
    return scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
}

// Returns bare declarations without a selector, so that a caller can put them inside a rule of its
// own, as tavixApplyThemeColours does.
QString tavixInputDecoration(const QWidget* widget, bool hasError) {
    const AppColorScheme& scheme = tavixScheme(widget);
    const QColor fill = withAlpha(tavixFormBackground(widget), 0.65);
    const QColor border = hasError ? scheme.error : withAlpha(scheme.outlineVariant, 0.65);
    // HexArgb writes #AARRGGBB. The default form of QColor::name leaves out the alpha, and the
    // translucent fill and border would turn opaque.
    return QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 12px; padding: 14px; color: %3;")
        .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb), scheme.onSurface.name(QColor::HexArgb));
}

// An empty result means that no text colour is imposed, so callers must handle it apart from a
// colour.
std::optional<QColor> tavixPrimaryContainerTextColor(const QWidget* widget) {
    if (isClassicLightTheme(widget)) {
        return std::nullopt;
    }
    return tavixScheme(widget).onPrimaryContainer;
}

QColor tavixPrimaryContainerAccentColor(const QWidget* widget) {
    return isClassicLightTheme(widget) ? tavixScheme(widget).primary : tavixScheme(widget).onPrimaryContainer;
}

namespace {

// sizeHint adds this padding on both sides and paintEvent takes it off again, so both must use the
// same value. A label 40 wide asks for 60, and its text rectangle is 60 - 20 = 40. The vertical
// padding only enters the height, as the text is centred.
constexpr int kChipPaddingX = 10;
constexpr int kChipPaddingY = 5;

}  // namespace

TavixStatusChip::TavixStatusChip(QString label, QColor colour, QWidget* parent)
    : QLabel(std::move(label), parent), colour_(std::move(colour)) {
    // Maximum keeps a layout from stretching the pill beyond its label, and minimumSizeHint, equal
    // to sizeHint, keeps it from cutting the label off.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

TavixStatusChip* TavixStatusChip::primary(QString label, QWidget* parent) {
    // The invalid colour is a placeholder that colour() does not return once `primary_` is set;
    // the primary colour is looked up on each call, so the chip may be built before it has a
    // window.
    auto* chip = new TavixStatusChip(std::move(label), QColor(), parent);
    chip->primary_ = true;
    return chip;
}

QColor TavixStatusChip::colour() const { return primary_ ? tavixScheme(this).primary : colour_; }

// The padding is the chip's own: a style sheet on the chip would take the
// margins into its box model, and a style sheet style that polished a widget
// at the same address before may hand the chip none.
QSize TavixStatusChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * kChipPaddingX, metrics.height() + 2 * kChipPaddingY};
}

QSize TavixStatusChip::minimumSizeHint() const { return sizeHint(); }

// QLabel's own painting is not called: text() is drawn as one plain run, and QLabel features such
// as a pixmap, rich text or alignment do not show.
void TavixStatusChip::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = tavixScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colour(), scheme.dark ? 0.28 : 0.12));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends full half circles: a chip 26 high has a box 25 high
    // and a radius of 12.5.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Text is drawn with the pen, which was switched off for the pill, so the label would not
    // appear without this line.
    painter.setPen(scheme.dark ? lerpColor(colour(), scheme.onSurface, 0.48) : colour());
    painter.setFont(font());
    painter.drawText(rect().adjusted(kChipPaddingX, 0, -kChipPaddingX, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// `child` may be null, which leaves an empty panel; otherwise the layout makes it a child of the
// panel, which then owns it. The padding is used up here, while the rest of `look` is read when
// painting.
TavixContentPanel::TavixContentPanel(QWidget* child, TavixPanelLook look, QWidget* parent)
    : QFrame(parent), look_(look) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    if (child) {
        layout->addWidget(child);
    }
}

void TavixContentPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = tavixScheme(this);
    // A pen 1 wide is centred on the path, so the half-pixel inset keeps the border inside the
    // widget: at a width of 100 the box runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99
    // to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The glass look ignores `fill` and `bordered` and rounds by 2 more, so the default radius of
    // 12 becomes 14.
    if (tavixGlass(this)) {
        const QColor tint = withAlpha(scheme.primary, scheme.dark ? 0.055 : 0.045);
        painter.setBrush(appThemeLiquidContentCardFill(this, tint));
        painter.setPen(QPen(appThemeLiquidContentCardBorder(this, tint), 1));
        painter.drawRoundedRect(box, look_.radius + 2, look_.radius + 2);
        return;
    }
    painter.setBrush(look_.fill ? *look_.fill
                                : (scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface));
    painter.setPen(look_.bordered ? QPen(scheme.outlineVariant, 1) : Qt::NoPen);
    painter.drawRoundedRect(box, look_.radius, look_.radius);
}

// Takes over `children`, which must not be null. The description and its gap of 8 are left out
// altogether when the question has none.
TavixFormQuestionSection::TavixFormQuestionSection(const TavixFormQuestion& question,
                                                   const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* title = tavixText(question.label, 2, true, this);
    title->setAccessibleName(question.label);
    title->setAccessibleDescription(QStringLiteral("heading"));
    layout->addWidget(title);
    if (question.description) {
        layout->addSpacing(8);
        QLabel* description = tavixText(*question.description, 0, false, this);
        tavixSetColourRole(description, "muted");
        layout->addWidget(description);
    }
    layout->addSpacing(16);
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* line = new QFrame(body);
    line->setFixedWidth(2);
    // A plain widget fills itself with the Window colour, so that is the palette entry set below.
    // A role from tavixSetColourRole changes WindowText and would not colour the line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, tavixScheme(this).outlineVariant);
    line->setPalette(palette);
    row->addWidget(line);
    // This layout has no parent widget while the children are added; they become children of
    // `body` when addLayout attaches it to the row.
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    for (QWidget* child : children) {
        column->addWidget(child);
    }
    row->addLayout(column, 1);
    layout->addWidget(body);
}

void TavixFormQuestionSection::showEvent(QShowEvent* event) {
    // The walk reaches all descendants, so inputs and labels with roles inside the question's
    // children are coloured here too.
    tavixApplyThemeColours(this);
    QWidget::showEvent(event);
}

TavixFormSchemaNotice::TavixFormSchemaNotice(const TavixFormSchema& schema, QWidget* parent)
    : TavixContentPanel(new QWidget, TavixPanelLook{16, 12, std::nullopt, false}, parent) {
    setObjectName(QStringLiteral("tavix-form-schema-notice"));
    // Fetches the empty widget handed to the base constructor. It is the panel's only child widget
    // at this point, so this must run before another is added.
    auto* content = findChild<QWidget*>();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel(content);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    // Every other result of validationIssue() gets the refresh text, so it is up to the caller to
    // decide that a notice is due. The wording and its language are chosen once, at construction.
    const bool update = schema.validationIssue() == TavixFormSchemaIssue::unsupportedVersion;
    label_ = tavixText(update ? appInlineText(this, "此表单需要更新应用后才能读取。原有填写内容会保留。",
                                              "此表單需要更新應用程式後才能讀取。原有填寫內容會保留。",
                                              "Update the app to read this form. Your existing answers will be kept.")
                              : appInlineText(this, "暂时无法读取题目分组，请刷新后重试。原有填写内容会保留。",
                                              "暫時無法讀取題目分組，請重新整理後再試。原有填寫內容會保留。",
                                              "The question groups could not be read. Refresh and try again. "
                                              "Your existing answers will be kept."),
                       0, false, content);
    row->addWidget(label_, 1);
}

QString TavixFormSchemaNotice::text() const { return label_->text(); }

TavixErrorView::TavixErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one at the end share the spare height equally, which centres the
    // content vertically.
    layout->addStretch();
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(new DiagnosticErrorMessage(ErrorObject(error), {}, Qt::AlignHCenter, false, this));
    layout->addSpacing(16);
    auto* button = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                   appInlineText(this, "重试", "重試", "Retry"), this);
    button->setObjectName(QStringLiteral("tavix-error-retry"));
    // The callback lives in the connection, which ends with this view. Calling an empty
    // std::function throws, hence the test: without a callback the button is still shown but does
    // nothing.
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry) {
            retry();
        }
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
}

TavixEmptyView::TavixEmptyView(QString iconName, QString title, QString message, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch();
    // The named glyph of the app's icon font, drawn in the theme's outline colour when shown.
    auto* icon = new QLabel(this);
    // showEvent finds the label by this object name and reads the glyph's name from the property,
    // so both must match what is used there.
    icon->setObjectName(QStringLiteral("tavix-empty-icon"));
    icon->setProperty("iconName", iconName);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel* heading = tavixText(title, 3, false, this);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    layout->addSpacing(6);
    QLabel* body = tavixText(message, 0, false, this);
    body->setAlignment(Qt::AlignHCenter);
    tavixSetColourRole(body, "outline");
    layout->addWidget(body);
    layout->addStretch();
}

void TavixEmptyView::showEvent(QShowEvent* event) {
    tavixApplyThemeColours(this);
    // The search stays at direct children, which is where the constructor puts the icon. The glyph
    // is drawn anew on every show, in the outline colour of the theme then in force.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("tavix-empty-icon"), Qt::FindDirectChildrenOnly)) {
        constexpr int size = 56;
        const VerdaneIcon glyph = resolveVerdaneIcon(icon->property("iconName").toString());
        icon->setPixmap(verdaneGlyphIcon(glyph.codePoint, tavixScheme(this).outline, size).pixmap(size, size));
    }
    QWidget::showEvent(event);
}

// `children` must hold no null pointers. They become children of the grid and keep their list
// order, filling each row before the next.
TavixResponsiveGrid::TavixResponsiveGrid(QList<QWidget*> children, double minItemWidth, int maxColumns, int spacing,
                                         QWidget* parent)
    : QWidget(parent),
      children_(std::move(children)),
      minItemWidth_(minItemWidth),
      maxColumns_(maxColumns),
      spacing_(spacing) {
    for (QWidget* child : children_) {
        child->setParent(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Repeats the measuring of relayout without moving anything; the two must change together, or the
// grid is given a height its rows do not fit. An empty grid has height 0.
int TavixResponsiveGrid::heightForWidth(int width) const {
    const int columns = tavixResponsiveGridColumns(width, minItemWidth_, maxColumns_, spacing_);
    // The column count must be at least 1, as it is the divisor. At a width of 812 with 2 columns
    // and a spacing of 12, a cell is (812 - 12) / 2 = 400 wide; a remainder of the division stays
    // free at the right.
    const int cellWidth = (width - spacing_ * (columns - 1)) / columns;
    int height = 0;
    for (qsizetype row = 0; row * columns < children_.size(); ++row) {
        int rowHeight = 0;
        for (qsizetype i = row * columns; i < std::min<qsizetype>(children_.size(), (row + 1) * columns); ++i) {
            const QWidget* child = children_[i];
            // Wrapped text grows taller in a narrow cell, so a child that can tell its height for
            // the cell width is asked for that rather than for its general hint.
            rowHeight = std::max(rowHeight, child->hasHeightForWidth() ? child->heightForWidth(cellWidth)
                                                                       : child->sizeHint().height());
        }
        // Spacing goes between rows only. Children 50, 70 and 40 high in 2 columns give 70 + (40 +
        // 12) = 122.
        height += rowHeight + (row > 0 ? spacing_ : 0);
    }
    return height;
}

QSize TavixResponsiveGrid::sizeHint() const { return {int(minItemWidth_), heightForWidth(int(minItemWidth_))}; }

// The only place that starts a relayout, so columns() stays 0 until the first resize. The width
// comes from the event.
void TavixResponsiveGrid::resizeEvent(QResizeEvent* event) {
    relayout(event->size().width());
    QWidget::resizeEvent(event);
}

void TavixResponsiveGrid::relayout(int width) {
    columns_ = tavixResponsiveGridColumns(width, minItemWidth_, maxColumns_, spacing_);
    const int cellWidth = (width - spacing_ * (columns_ - 1)) / columns_;
    int top = 0;
    for (qsizetype row = 0; row * columns_ < children_.size(); ++row) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(children_.size(), (row + 1) * columns_);
        for (qsizetype i = row * columns_; i < end; ++i) {
            QWidget* child = children_[i];
            rowHeight = std::max(rowHeight, child->hasHeightForWidth() ? child->heightForWidth(cellWidth)
                                                                       : child->sizeHint().height());
        }
        // A second pass, because the row's height is known only after all its children are
        // measured; each is then stretched to it. With cells 400 wide and a spacing of 12, the
        // second column starts at 412.
        for (qsizetype i = row * columns_; i < end; ++i) {
            children_[i]->setGeometry(int(i - row * columns_) * (cellWidth + spacing_), top, cellWidth, rowHeight);
        }
        // The spacing added after the last row is never used, so the rows end where heightForWidth
        // says.
        top += rowHeight + spacing_;
    }
    updateGeometry();
}

// Callers must place the returned widget, not `button`: in the expanded layout the button moves
// into a new row that has no parent yet. The choice is made once, at the time of the call.
QWidget* tavixAdaptiveAction(QPushButton* button, const QWidget* context) {
    if (!AppAdaptiveLayout::isExpandedLandscape(context)) {
        return button;
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the button and takes up the spare width, which pushes the button to
    // the far end of the row.
    layout->addStretch();
    button->setMinimumWidth(220);
    button->setMaximumWidth(320);
    layout->addWidget(button);
    return row;
}

QWidget* tavixMarkdownBody(const QString& markdown, QWidget* parent) {
    AppMarkdownBodyParams params;
    params.content = markdown;
    params.selectable = true;
    params.unwrapFencedSource = true;
    return new AppMarkdownBody(std::move(params), parent);
}

}  // namespace verdane
