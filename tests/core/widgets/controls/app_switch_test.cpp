// The on/off switch shows its focus frame only where the keyboard put the
// focus: a click that turns it on leaves no ring around the track.
#include "core/widgets/controls/app_switch.h"
#include "tests/support/surface_fixture.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace verdane {
namespace {

using test::shotOf;
using test::ThemedWindow;

struct SwitchPage {
    ThemedWindow window{AppThemePreset::classicLight, {240, 80}};
    QLineEdit* before = new QLineEdit;
    AppSwitch* control = new AppSwitch;
    AppSwitch* reference = new AppSwitch;  // never focused

    SwitchPage() {
        auto* layout = new QHBoxLayout(&window.widget);
        layout->addWidget(before);
        for (AppSwitch* s : {control, reference}) {
            s->setFixedSize(60, 40);
            QObject::connect(s, &AppSwitch::changeRequested, s, &AppSwitch::setChecked);
            layout->addWidget(s);
            s->show();
        }
        reference->setChecked(true);
        reference->setFocusPolicy(Qt::NoFocus);
        before->show();
        window.widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    }
};

TEST(AppSwitchTest, FocusFrameOnlyAfterTheKeyboard) {
    SwitchPage page;
    QTest::mouseClick(page.control, Qt::LeftButton);
    ASSERT_TRUE(page.control->hasFocus());
    ASSERT_TRUE(page.control->isChecked());
    EXPECT_EQ(shotOf(page.control), shotOf(page.reference)) << "a click draws a focus ring";

    // Tab away and back: the same switch now shows where the focus is.
    page.before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(page.before, Qt::Key_Tab);
    ASSERT_TRUE(page.control->hasFocus());
    EXPECT_NE(shotOf(page.control), shotOf(page.reference));
}

}  // namespace
}  // namespace verdane
