// The wrapped label answers every measurement and paints every pixel as a
// plain word-wrapped label with the same settings does, however its text,
// font, frame, alignment or colours change between the questions.
#include "core/widgets/controls/app_wrapped_label.h"
#include "tests/support/widget_fixture.h"

#include <QImage>
#include <QLabel>

#include <functional>
#include <vector>

namespace verdane {
namespace {

using test::ThemedWindow;
using Change = std::function<void(QLabel&)>;

const QString chinese = QStringLiteral("我们会收集你记录的行动与目标，用于在你的设备之间同步。");

void expectSameMeasurements(const AppWrappedLabel& wrapped, const QLabel& plain) {
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what was kept
        EXPECT_EQ(wrapped.sizeHint(), plain.sizeHint());
        EXPECT_EQ(wrapped.minimumSizeHint(), plain.minimumSizeHint());
        for (const int width : {0, 1, 40, 120, 333, 900}) {
            EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width)) << width;
        }
    }
}

TEST(AppWrappedLabelTest, MeasuresAsAPlainWrappedLabelAfterEveryChange) {
    ThemedWindow window(AppThemePreset::classicLight);
    AppWrappedLabel wrapped(chinese, &window.widget);
    QLabel plain(wrapped.text(), &window.widget);
    plain.setWordWrap(true);
    QFont larger = window.widget.font();
    larger.setPixelSize(22);
    const std::vector<std::pair<const char*, Change>> changes = {
        {"as made", [](QLabel&) {}},
        {"longer text", [](QLabel& l) { l.setText(l.text().repeated(4)); }},
        {"larger font", [&](QLabel& l) { l.setFont(larger); }},
        {"style sheet font", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 9px;")); }},
        {"margin", [](QLabel& l) { l.setMargin(7); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(3, 9, 11, 2); }},
        {"indent", [](QLabel& l) { l.setIndent(30); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); l.setLineWidth(4); }},
        {"no indent beside the frame", [](QLabel& l) { l.setIndent(-1); }},
        {"top and bottom alignment", [](QLabel& l) { l.setAlignment(Qt::AlignBottom); }},
        {"minimum width", [](QLabel& l) { l.setMinimumWidth(150); }},
        {"no minimum width", [](QLabel& l) { l.setMinimumWidth(0); }},
        {"maximum width", [](QLabel& l) { l.setMaximumWidth(260); }},
        {"rich text", [](QLabel& l) { l.setTextFormat(Qt::RichText); l.setText(QStringLiteral("<b>粗体</b> and more words here")); }},
        {"selectable", [](QLabel& l) { l.setTextFormat(Qt::PlainText); l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"not selectable", [](QLabel& l) { l.setTextInteractionFlags(Qt::NoTextInteraction); }},
        {"lines of their own", [](QLabel& l) { l.setText(QStringLiteral("first line\nsecond\tline")); }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"empty", [](QLabel& l) { l.setText(QString()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change(wrapped);
        change(plain);
        // A plain label keeps the hints it measured through a new minimum or
        // maximum width and a change of its interaction flags: asked to measure
        // again, it answers as a label made with these settings.
        plain.setIndent(plain.indent());
        expectSameMeasurements(wrapped, plain);
    }
}

// Texts whose lines break in different ways: at spaces, between ideographs,
// not before closing punctuation, inside a word longer than the line, at a
// forced break.
TEST(AppWrappedLabelTest, MeasuresEveryKindOfTextAsAPlainLabel) {
    ThemedWindow window(AppThemePreset::classicDark);
    const QString texts[] = {
        chinese,
        QStringLiteral("AI 处理、通知、相机、相册和日历等可选功能仍会分别说明，并按需征求同意或系统授权。"),
        QStringLiteral("Your actions and goals are kept in sync between your devices, and nothing else."),
        QStringLiteral("  leading and trailing spaces   "),
        QStringLiteral("Averyveryverylongwordthatcannotbebrokenanywhere followed by short ones"),
        QStringLiteral("x"),
        QStringLiteral("A forced break\u2028between two lines of their own"),
        QStringLiteral("點擊「同意」後繼續。選擇「拒絕」不會啟用帳號、雲同步或 AI 服務。"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        AppWrappedLabel wrapped(text, &window.widget);
        QLabel plain(text, &window.widget);
        plain.setWordWrap(true);
        expectSameMeasurements(wrapped, plain);
    }
}

QImage picture(QLabel& label, QSize size) {
    label.resize(size);
    return label.grab().toImage();
}

// Something was drawn: not every pixel is the same.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

// Painted in a box as wide as it needs, a box too narrow and too short for
// the text, and in every alignment and colour the label can be given.
TEST(AppWrappedLabelTest, PaintsThePixelsOfAPlainLabel) {
    struct Case {
        const char* name;
        QString text;
        Change settings;
    };
    const Case cases[] = {
        {"as made", chinese, [](QLabel&) {}},
        {"mixed text", QStringLiteral("AI 处理、通知、相机、相册和日历等可选功能仍会分别说明。Then some words."),
         [](QLabel&) {}},
        {"top left", chinese, [](QLabel& l) { l.setAlignment(Qt::AlignTop | Qt::AlignLeft); }},
        {"bottom right", chinese, [](QLabel& l) { l.setAlignment(Qt::AlignBottom | Qt::AlignRight); }},
        {"centred", QStringLiteral("Centred words on lines of different lengths, wrapped."),
         [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"style sheet colour", chinese, [](QLabel& l) { l.setStyleSheet(QStringLiteral("color: #c0392b;")); }},
        {"palette colour", chinese,
         [](QLabel& l) {
             QPalette palette = l.palette();
             palette.setColor(QPalette::WindowText, QColor(20, 120, 60));
             l.setPalette(palette);
         }},
        {"margin, indent and frame", chinese,
         [](QLabel& l) {
             l.setMargin(5);
             l.setIndent(12);
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(2);
         }},
        {"frame without indent", chinese, [](QLabel& l) { l.setFrameStyle(QFrame::Panel | QFrame::Sunken); }},
        {"larger font", chinese,
         [](QLabel& l) {
             QFont font = l.font();
             font.setPixelSize(19);
             font.setWeight(QFont::DemiBold);
             l.setFont(font);
         }},
    };
    for (const AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        ThemedWindow window(preset);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            AppWrappedLabel wrapped(c.text, &window.widget);
            QLabel plain(c.text, &window.widget);
            plain.setWordWrap(true);
            c.settings(wrapped);
            c.settings(plain);
            for (const QSize size : {QSize(420, 120), QSize(150, 260), QSize(90, 30), QSize(700, 24)}) {
                SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
                const QImage expected = picture(plain, size);
                EXPECT_TRUE(hasInk(expected));
                EXPECT_TRUE(picture(wrapped, size) == expected);
            }
        }
    }
}

}  // namespace
}  // namespace verdane
