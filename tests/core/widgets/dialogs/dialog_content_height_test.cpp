#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Labelled fields that fit an 800-high window with the dialog's title and
// buttons. The glass family shows each label above its field once the field
// is placed under the glass theme, after the dialog first measured its content.
QWidget* tallForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("tall-form"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int i = 0; i < 6; ++i) {
        auto* field = new QLineEdit;
        field->setFixedHeight(44);
        layout->addWidget(new AppAdaptiveFieldLabel(QStringLiteral("Field %1").arg(i), field, i == 0));
    }
    auto* note = new QLabel(QStringLiteral("A note that wraps onto more than one line at the width of the dialog, "
                                           "so that the form's height depends on its width."));
    note->setWordWrap(true);
    layout->addWidget(note);
    return form;
}

// The form in a scroll view of its own that asks for the form's whole height,
// as long forms of the app are built.
class FormScroll : public QScrollArea {
public:
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (widget()) {
            hint.setHeight(widget()->layout()->totalHeightForWidth(std::max(minimumWidth(), viewport()->width())));
        }
        return hint;
    }
};

QWidget* scrolledTallForm() {
    auto* scroll = new FormScroll;
    scroll->setObjectName(QStringLiteral("form-scroll"));
    scroll->setWidget(tallForm());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

struct Shown {
    int formHeight = 0;
    int formNeeds = 0;
    int hiddenBelow = 0;  // what a scroll view of the form or the dialog could still scroll to
    bool buttonShown = false;
};

Shown showTallForm(AppThemePreset preset, bool ownScroll) {
    test::ThemedWindow host(preset, {1280, 800});
    Shown shown;
    test::runDialog<QVariant>(
        showAppAnchoredDialog(&host.widget,
                              [ownScroll] {
                                  return new AppAdaptiveAlertDialog(
                                      {.title = QStringLiteral("A tall form"),
                                       .content = ownScroll ? scrolledTallForm() : tallForm(),
                                       .actions = {new QPushButton(QStringLiteral("OK"))}});
                              }),
        [&](AppDialogRoute* route) {
            EXPECT_TRUE(test::viewsSettled());
            auto* form = route->findChild<QWidget*>(QStringLiteral("tall-form"));
            auto* ok = route->findChild<QPushButton*>();
            if (!form || !ok) {
                ADD_FAILURE() << "the dialog lost its form or its button";
                route->dismiss();
                return;
            }
            shown.formHeight = form->height();
            shown.formNeeds = form->heightForWidth(form->width());
            for (QScrollArea* area : route->findChildren<QScrollArea*>()) {
                shown.hiddenBelow += area->verticalScrollBar()->maximum();
            }
            const QRect okRect(ok->mapTo(route, QPoint(0, 0)), ok->size());
            shown.buttonShown = ok->isVisible() && route->rect().contains(okRect);
            route->dismiss();
        });
    return shown;
}

// A form whose height changes after the dialog first measured it (the glass
// labels appear once the fields are under the glass theme) still shows whole
// when the window has room, directly in the dialog or in a scroll view of its own.
TEST(AppAdaptiveAlertDialogHeightTest, ATallFormShowsWholeInBothFamiliesWhenTheWindowHasRoom) {
    for (bool ownScroll : {false, true}) {
        for (AppThemePreset preset : {AppThemePreset::classicDark, AppThemePreset::liquidGlassDark,
                                      AppThemePreset::liquidGlassLight}) {
            const std::string name = std::to_string(int(preset)) + (ownScroll ? " own scroll view" : " plain");
            const Shown shown = showTallForm(preset, ownScroll);
            EXPECT_GE(shown.formHeight, shown.formNeeds) << name;
            EXPECT_EQ(shown.hiddenBelow, 0) << name;
            EXPECT_TRUE(shown.buttonShown) << name;
        }
    }
}

}  // namespace
}  // namespace verdane
