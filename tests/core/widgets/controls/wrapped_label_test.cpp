// The wrapped label answers every measurement as a plain word-wrapped label
// with the same settings does, however its text, font or frame change between
// the questions.
#include "core/widgets/controls/app_wrapped_label.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>

#include <functional>
#include <vector>

namespace verdane {
namespace {

using test::ThemedWindow;

TEST(AppWrappedLabelTest, MeasuresAsAPlainWrappedLabelAfterEveryChange) {
    ThemedWindow window(AppThemePreset::classicLight);
    AppWrappedLabel wrapped(QStringLiteral("我们会收集你记录的行动与目标，用于在你的设备之间同步。"), &window.widget);
    QLabel plain(wrapped.text(), &window.widget);
    plain.setWordWrap(true);
    const auto both = [&](const std::function<void(QLabel&)>& change) {
        change(wrapped);
        change(plain);
    };
    QFont larger = window.widget.font();
    larger.setPixelSize(22);
    const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
        {"as made", [](QLabel&) {}},
        {"longer text", [](QLabel& l) { l.setText(l.text().repeated(4)); }},
        {"larger font", [&](QLabel& l) { l.setFont(larger); }},
        {"style sheet font", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 9px;")); }},
        {"margin", [](QLabel& l) { l.setMargin(7); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(3, 9, 11, 2); }},
        {"indent", [](QLabel& l) { l.setIndent(30); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); l.setLineWidth(4); }},
        {"rich text", [](QLabel& l) { l.setTextFormat(Qt::RichText); l.setText(QStringLiteral("<b>粗体</b> and more words here")); }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"empty", [](QLabel& l) { l.setText(QString()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        both(change);
        for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what was kept
            EXPECT_EQ(wrapped.sizeHint(), plain.sizeHint());
            EXPECT_EQ(wrapped.minimumSizeHint(), plain.minimumSizeHint());
            for (const int width : {40, 120, 333, 900}) {
                EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width)) << width;
            }
        }
    }
}

}  // namespace
}  // namespace verdane
