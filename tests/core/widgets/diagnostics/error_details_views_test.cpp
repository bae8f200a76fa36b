// The details button, the inline message, the details dialog with its copy,
// the error snack bar and the shared views that show them.
#include "core/diagnostics/diagnostic_explanation.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/user_api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/widgets/diagnostics/diagnostic_copy_notice.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "tests/core/widgets/diagnostics/error_details_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

class ErrorDetailsViewsTest : public test::ErrorDetailsFixture {
protected:
    // A shown English window under the fixture's container.
    std::unique_ptr<QWidget> window(QWidget* content = nullptr, QLocale locale = QLocale(QLocale::English)) {
        // The caller owns the window, and the content becomes its child through the layout. Views
        // therefore die when the returned pointer goes out of scope and must not be deleted
        // separately.
        auto root = std::make_unique<QWidget>();
        root->setLocale(locale);
        AppTheme::apply(root.get(), AppThemeFactory::build(AppThemePreset::classicLight));
        // Locale, theme and container are set before the content is added, so a view finds all
        // three as soon as it joins the window.
        publishOn(root.get());
        auto* layout = new QVBoxLayout(root.get());
        if (content) {
            layout->addWidget(content);
        }
        root->resize(700, 800);
        root->show();
        // ASSERT_TRUE can't be used here, since it returns without a value and this function has
        // to return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        return root;
    }

    // Each call creates a new exception and therefore another event, even with the same message;
    // tests that count events have to allow for this.
    ErrorDetailsSnapshot localSnapshot(const QString& message = QStringLiteral("bad state")) {
        auto snapshot = ErrorDetailsSnapshot::fromError(std::make_exception_ptr(StateError(message)), {}, store);
        EXPECT_TRUE(snapshot);
        return *snapshot;
    }

    // The second argument selects English; passing false gives the Simplified Chinese text.
    static QString englishLocalExplanation() {
        return diagnosticExplanation(QStringLiteral("CLIENT_LOCAL_ERROR"), true);
    }
};

// The button and its snapshot have to agree: it shows only when fromError() finds or makes an
// event, and otherwise stays hidden but takes its place in the layout without harm.
TEST_F(ErrorDetailsViewsTest, ButtonAppearsOnlyForErrorsWithDetails) {
    const struct {
        const char* name;
        ErrorObject error;
        bool shown;
    } cases[] = {
        {"local error", std::make_exception_ptr(StateError(QStringLiteral("x"))), true},
        {"network failure", Failure(NetworkFailure{QStringLiteral("offline")}), true},
        {"stored reference", withReference(QStringLiteral("超时"), QStringLiteral("NET_TIMEOUT"), storedFailure().id),
         true},
        {"business exception", std::make_exception_ptr(BusinessException(QStringLiteral("积分不足"))), false},
        {"plain text", QStringLiteral("保存失败"), false},
        {"no error", ErrorObject(), false},
    };
    for (const auto& c : cases) {
        // Created without a parent, so no container can be reached yet. It can work out its
        // snapshot only after it has joined the window below.
        auto* button = new ErrorDetailsButton(c.error);
        auto* below = new QLabel(QStringLiteral("below"));
        auto root = window();
        root->layout()->addWidget(button);
        root->layout()->addWidget(below);
        // Lets pending show and layout events run before the visibility is read.
        QTest::qWait(10);
        EXPECT_EQ(button->isVisible(), c.shown) << c.name;
        EXPECT_EQ(button->snapshot().has_value(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(button->text(), QStringLiteral("View error details")) << c.name;
        }
    }

    // Outside a container nothing can be looked up or recorded.
    QWidget bare;
    // A StateError would normally get details, so the button stays hidden here only because `bare`
    // has no container published on it.
    auto* alone = new ErrorDetailsButton(std::make_exception_ptr(StateError(QStringLiteral("x"))), &bare);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    EXPECT_FALSE(alone->isVisible());
}

TEST_F(ErrorDetailsViewsTest, ButtonDerivesAgainOnlyForAnotherError) {
    const ErrorObject business = std::make_exception_ptr(BusinessException(QStringLiteral("no")));
    auto* button = new ErrorDetailsButton(business);
    auto root = window(button);
    EXPECT_FALSE(button->isVisible());

    const ErrorObject local = std::make_exception_ptr(CacheException(QStringLiteral("locked")));
    // The checks follow directly, without running the event loop: setError() must update both the
    // snapshot and the visibility before it returns.
    button->setError(local);
    EXPECT_TRUE(button->isVisible());
    ASSERT_TRUE(button->snapshot());
    const QString id = button->snapshot()->event().id;
    const qsizetype events = store->events().size();

    button->setError(local);
    // A new wrapper around the same exception counts as the same error, so neither the id nor the
    // number of events may change.
    button->setError(ErrorObject(local));
    EXPECT_EQ(button->snapshot()->event().id, id);
    EXPECT_EQ(store->events().size(), events);

    // Switching back to an error without details has to hide the button again, not leave the old
    // snapshot on offer.
    button->setError(business);
    EXPECT_FALSE(button->isVisible());
}

// Checks that text, alignment, selection and button follow the error and the constructor's
// arguments. `centred` asks for centring and selectable text, `plain` takes the defaults.
TEST_F(ErrorDetailsViewsTest, MessageTextAlignmentAndButton) {
    const ErrorObject local = std::make_exception_ptr(StateError(QStringLiteral("internal detail")));
    auto* centred = new DiagnosticErrorMessage(local, {}, Qt::AlignHCenter, true);
    auto* plain = new DiagnosticErrorMessage(std::make_exception_ptr(BusinessException(QStringLiteral("名称已存在"))));
    auto root = window();
    root->layout()->addWidget(centred);
    root->layout()->addWidget(plain);
    QTest::qWait(10);

    // The exception's own text, "internal detail", must not reach the user; the general
    // explanation for local errors stands in its place.
    EXPECT_EQ(centred->text(), englishLocalExplanation());
    EXPECT_TRUE(centred->label()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(centred->button()->isVisible());
    // Only the horizontal bits are compared, so a vertical alignment flag would not disturb the
    // check.
    EXPECT_EQ(centred->layout()->itemAt(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(centred->label()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // A business message is meant for the user, so it has to appear in the text, unlike the local
    // error above.
    EXPECT_TRUE(plain->text().contains(QStringLiteral("名称已存在"))) << plain->text().toStdString();
    EXPECT_FALSE(plain->label()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(plain->button()->isVisible());

    // In Chinese the local explanation is the Simplified Chinese one.
    auto* chinese = new DiagnosticErrorMessage(local);
    auto zh = window(chinese, QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(chinese->text(), diagnosticExplanation(QStringLiteral("CLIENT_LOCAL_ERROR"), false));
    // Both views showed one error object: one event.
    EXPECT_EQ(chinese->button()->snapshot()->event().id, centred->button()->snapshot()->event().id);
}

TEST_F(ErrorDetailsViewsTest, AnUnreachableServerIsExplainedAndKeepsItsDetails) {
    // What a read gives when no connection could be made: no answer, the reference of the failed attempt.
    const NetworkDiagnostic event = storedFailure(QStringLiteral("NET_CONNECTION_FAILED"));
    // The exception holds two codes: NETWORK_UNAVAILABLE as its error code, and
    // NET_CONNECTION_FAILED in the reference. The text shown follows the first, while the details
    // button follows the reference to the stored event.
    const ErrorObject offline = std::make_exception_ptr(UserApiException(
        withReference(diagnosticExplanation(event.code, false), event.code, event.id),
        {.errorCode = QStringLiteral("NETWORK_UNAVAILABLE"), .networkUnavailable = true}));
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Chinese, QLocale::China),
                                  QLocale(QLocale::Chinese, QLocale::Taiwan)}) {
        auto* message = new DiagnosticErrorMessage(offline);
        auto root = window(message, locale);
        const bool english = locale.language() == QLocale::English;
        EXPECT_EQ(message->text(), diagnosticExplanation(QStringLiteral("NETWORK_UNAVAILABLE"), english));
        // An unknown code also gets some explanation. Without this check the test would pass if
        // NETWORK_UNAVAILABLE had no text of its own and fell back to that one.
        EXPECT_NE(message->text(), diagnosticExplanation(QStringLiteral("SOMETHING_NOBODY_KNOWS"), english));
        ASSERT_TRUE(message->button()->isVisible()) << locale.name().toStdString();
        // The same event in each language: changing the locale changes the words and not the
        // details.
        EXPECT_EQ(message->button()->snapshot()->event().id, event.id);
    }
}

TEST_F(ErrorDetailsViewsTest, DialogCopiesTheReport) {
    auto root = window();
    const ErrorDetailsSnapshot snapshot = localSnapshot();
    ErrorDetailsDialog dialog(snapshot, root.get());
    dialog.show();
    auto* report = dialog.findChild<QLabel*>(QStringLiteral("error-details-report"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("error-details-copy-status"));
    auto* copy = dialog.findChild<QPushButton*>(QStringLiteral("error-details-copy"));
    auto* toggle = dialog.findChild<QPushButton*>(QStringLiteral("error-details-technical"));
    ASSERT_TRUE(report && status && copy && toggle);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy error details"));
    EXPECT_EQ(copy->property("buttonRole"), QStringLiteral("filled"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Technical details"));
    // The label holds the full report from the start; the toggle changes only whether it is
    // visible.
    EXPECT_EQ(report->text(), snapshot.report());
    EXPECT_FALSE(report->isVisible());
    EXPECT_FALSE(status->isVisible());
    // The notice about expired details exists only for a snapshot whose event is gone, and this
    // one was just recorded.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("error-details-expired")), nullptr);
    const auto* notice = dialog.findChild<DiagnosticCopyNotice*>();
    ASSERT_NE(notice, nullptr);
    // The notice quotes the copy button's label, so the two texts have to be changed together.
    EXPECT_TRUE(notice->text().contains(QStringLiteral("\u201CCopy error details\u201D")));

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(report->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(report->isVisible());

    // Puts other text on the clipboard first, so that finding the report there proves this click
    // wrote it.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), snapshot.report());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Copied. Paste this to support."));
    // The button is usable again after copying, so the report can be copied a second time.
    EXPECT_TRUE(copy->isEnabled());
    // A successful copy leaves the technical section closed; only a failed one opens it, as the
    // next test shows.
    EXPECT_FALSE(report->isVisible());
}

TEST_F(ErrorDetailsViewsTest, FailedCopyLeavesTheReportOnScreen) {
    auto root = window(nullptr, QLocale(QLocale::Chinese, QLocale::China));
    // The id was never stored, so the dialog gets a snapshot without details and has to show its
    // expired notice as well.
    const ErrorDetailsSnapshot snapshot = *ErrorDetailsSnapshot::fromError(
        withReference(QStringLiteral("x"), QStringLiteral("HTTP_ERROR"), newId()), {}, store);
    ASSERT_FALSE(snapshot.available());
    bool copyRanDisabled = false;
    // Declared before the dialog because the copy function below captures it by reference. It
    // stays null until the button has been looked up, which is why the function tests it first.
    QPointer<QPushButton> copy;
    // Stands in for the clipboard and returns false to report a failed copy. While it runs it
    // notes whether the button was disabled, a state that is over by the time the click returns.
    ErrorDetailsDialog dialog(snapshot, root.get(), [&](const QString&) {
        copyRanDisabled = copy && !copy->isEnabled();
        return false;
    });
    dialog.show();
    copy = dialog.findChild<QPushButton*>(QStringLiteral("error-details-copy"));
    auto* report = dialog.findChild<QLabel*>(QStringLiteral("error-details-report"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("error-details-copy-status"));
    auto* expired = dialog.findChild<QLabel*>(QStringLiteral("error-details-expired"));
    ASSERT_TRUE(copy && report && status && expired);
    EXPECT_TRUE(expired->isVisible());
    EXPECT_TRUE(expired->text().startsWith(QStringLiteral("该次详细记录已过期或不可用")));
    EXPECT_FALSE(report->isVisible());

    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_TRUE(copyRanDisabled);
    // After a failure the report opens by itself with selectable text, because the status message
    // tells the user to copy it by hand.
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(status->text(), QStringLiteral("复制失败，可选中上方内容手动复制；详情仍保留。"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(dialog.snapshot().report(), snapshot.report());
}

TEST_F(ErrorDetailsViewsTest, DialogKeepsToItsBounds) {
    auto root = window();
    // Much wider than the dialog may become and fairly low, so that both the width limit and the
    // height share come into play.
    root->resize(1400, 600);
    auto* dialog = new ErrorDetailsDialog(localSnapshot(), root.get());
    root->layout()->addWidget(dialog);
    QTest::qWait(10);
    const auto* column = dialog->findChild<QWidget*>(QStringLiteral("app-adaptive-dialog-column"));
    ASSERT_NE(column, nullptr);
    // The lower bound catches a column that has collapsed, which would satisfy the maximum without
    // showing anything useful.
    EXPECT_GT(column->width(), 300);
    EXPECT_LE(column->width(), ErrorDetailsDialog::kMaximumWidth);
    // The limit is a share of the window's height of 600 plus the margin counted twice, once above
    // and once below.
    EXPECT_LE(dialog->maximumHeight(),
              int(600 * ErrorDetailsDialog::kMaximumHeightShare) + 2 * ErrorDetailsDialog::kWindowMargin);
}

TEST_F(ErrorDetailsViewsTest, ButtonOpensTheDialogAndCloseEndsIt) {
    auto* button = new ErrorDetailsButton(std::make_exception_ptr(StateError(QStringLiteral("x"))));
    auto root = window(button);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    // The route may appear only after the event loop has run, so the condition stores it and is
    // asked again for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (route = test::shownRoute()) != nullptr; }, 2000));
    auto* dialog = route->findChild<ErrorDetailsDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The dialog has to show the event the button already holds, not record a new one when it
    // opens.
    EXPECT_EQ(dialog->snapshot().event().id, button->snapshot()->event().id);
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("error-details-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing may take a moment too, so the test waits for the route to go instead of checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([] { return test::shownRoute() == nullptr; }, 2000));
}

TEST_F(ErrorDetailsViewsTest, SnackBarWithDetailsStaysAndOffersThem) {
    auto root = window();
    const ErrorObject local = Failure(UnexpectedFailure{QStringLiteral("boom"), {}});
    // Asks for 30 ms on purpose. An error with details overrides this: the bar is persistent and
    // reports the longer fixed duration, so there is time to use its action.
    RefreshSnackBar* bar = diagnosticErrorSnackBar(root.get(), local, {.duration = std::chrono::milliseconds(30)});
    QPointer<RefreshSnackBar> guard(bar);
    EXPECT_EQ(bar->text(), englishLocalExplanation());
    EXPECT_TRUE(bar->persistent());
    EXPECT_EQ(bar->duration(), kDetailedSnackBarDuration);
    auto* action = bar->findChild<QPushButton*>(QStringLiteral("snack-bar-action"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("View error details"));
    ASSERT_NE(bar->findChild<QToolButton*>(QStringLiteral("snack-bar-close")), nullptr);
    // Four times the requested 30 ms. A bar that still obeyed the caller's duration would be gone
    // by now, and the guard would be null.
    QTest::qWait(120);
    ASSERT_TRUE(guard);

    // The same failure in an inline message afterwards: still one event.
    const qsizetype events = store->events().size();
    auto* message = new DiagnosticErrorMessage(local);
    root->layout()->addWidget(message);
    QTest::qWait(10);
    EXPECT_EQ(store->events().size(), events);

    QTest::mouseClick(action, Qt::LeftButton);
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (route = test::shownRoute()) != nullptr; }, 2000));
    EXPECT_NE(route->findChild<ErrorDetailsDialog*>(), nullptr);
    // Opening the details also removes the bar. It is watched through a QPointer because the plain
    // pointer is invalid from then on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 1000));
    // Ends the dialog before the second bar is made, so that no open route is left over for the
    // next part.
    route->reject();
    EXPECT_TRUE(QTest::qWaitFor([] { return test::shownRoute() == nullptr; }, 2000));

    // The caller's message replaces the explanation, but the error still has details, so the bar
    // again has a close button.
    RefreshSnackBar* closable =
        diagnosticErrorSnackBar(root.get(), local, {.message = QStringLiteral("Saved offline")});
    QPointer<RefreshSnackBar> closableGuard(closable);
    EXPECT_EQ(closable->text(), QStringLiteral("Saved offline"));
    QTest::mouseClick(closable->findChild<QToolButton*>(QStringLiteral("snack-bar-close")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closableGuard.isNull(); }, 1000));
}

// The counterpart to the test above: an error without details respects the caller's duration and
// gets neither an action nor a close button.
TEST_F(ErrorDetailsViewsTest, SnackBarWithoutDetailsGoesAfterItsDuration) {
    auto root = window();
    const QColor background(10, 20, 30);
    RefreshSnackBar* bar =
        diagnosticErrorSnackBar(root.get(), std::make_exception_ptr(BusinessException(QStringLiteral("积分不足"))),
                                {.duration = std::chrono::milliseconds(300), .backgroundColor = background});
    QPointer<RefreshSnackBar> guard(bar);
    EXPECT_TRUE(bar->text().contains(QStringLiteral("积分不足")));
    EXPECT_FALSE(bar->persistent());
    EXPECT_EQ(bar->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(bar->findChild<QToolButton*>(), nullptr);
    const QImage shot = bar->grab().toImage();
    // Samples a point at half the width, two pixels below the top edge, where the caller's
    // background colour should show and no text lies.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 2).rgb(), background.rgb());
    // The requested 300 ms lie well within the one second allowed here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 1000));

    // Without options, an error without details stays for the default of 4000 ms.
    RefreshSnackBar* standard = diagnosticErrorSnackBar(root.get(), QStringLiteral("plain"));
    EXPECT_EQ(standard->duration(), std::chrono::milliseconds(4000));
}

// The bar outlives the page it was made for. Its action must notice that the page is gone and open
// nothing, instead of using a dangling pointer.
TEST_F(ErrorDetailsViewsTest, SnackBarActionAfterThePageWentDoesNothing) {
    auto root = window();
    auto* page = new QWidget;
    root->layout()->addWidget(page);
    QTest::qWait(10);
    RefreshSnackBar* bar = diagnosticErrorSnackBar(page, Failure(CacheFailure{QStringLiteral("locked")}));
    auto* action = bar->findChild<QPushButton*>(QStringLiteral("snack-bar-action"));
    ASSERT_NE(action, nullptr);
    delete page;
    QTest::mouseClick(action, Qt::LeftButton);
    // Gives a dialog that was opened with a delay time to appear, so that the check for no route
    // means something.
    QTest::qWait(50);
    EXPECT_EQ(test::shownRoute(), nullptr);
}

// Covers the shared views that embed the message and the button: two panels and two banners, with
// errors that have details and one that has none.
TEST_F(ErrorDetailsViewsTest, PanelAndBannerShowTheDetailsButton) {
    auto* localPanel = new OperationErrorPanel(std::make_exception_ptr(StateError(QStringLiteral("x"))), [] {});
    auto* businessPanel =
        new OperationErrorPanel(std::make_exception_ptr(BusinessException(QStringLiteral("名称已存在"))));
    auto* withMessage = new AppFormErrorBanner(std::make_exception_ptr(ProcessingException(QStringLiteral("resize"))),
                                               QStringLiteral("Could not save."));
    // Given no message, so this banner has to derive its text from the error; `withMessage` shows
    // the caller's text and still offers details.
    auto* ownText = new AppFormErrorBanner(std::make_exception_ptr(NetworkException(QStringLiteral("offline"))));
    auto root = window();
    for (QWidget* view : std::initializer_list<QWidget*>{localPanel, businessPanel, withMessage, ownText}) {
        root->layout()->addWidget(view);
    }
    QTest::qWait(10);

    const auto* localButton = localPanel->findChild<ErrorDetailsButton*>();
    ASSERT_NE(localButton, nullptr);
    EXPECT_TRUE(localButton->isVisible());
    EXPECT_EQ(localPanel->findChild<DiagnosticErrorMessage*>()->text(), englishLocalExplanation());
    EXPECT_TRUE(localPanel->findChild<DiagnosticErrorMessage*>()->label()->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    // The button exists inside the panel but stays hidden, so the lookup succeeds and only the
    // visibility tells the two panels apart.
    EXPECT_FALSE(businessPanel->findChild<ErrorDetailsButton*>()->isVisible());

    EXPECT_EQ(withMessage->text(), QStringLiteral("Could not save."));
    EXPECT_TRUE(withMessage->findChild<ErrorDetailsButton*>()->isVisible());
    EXPECT_TRUE(ownText->findChild<ErrorDetailsButton*>()->isVisible());
    EXPECT_EQ(ownText->findChild<ErrorDetailsButton*>()->snapshot()->event().code, QStringLiteral("NET_UNKNOWN"));
    // The banner leaves its text unselectable, while the panel above turns selection on.
    EXPECT_FALSE(ownText->findChild<DiagnosticErrorMessage*>()->label()->textInteractionFlags() &
                 Qt::TextSelectableByMouse);

    // Rebuilding the panel for another language keeps its one event.
    const QString id = localButton->snapshot()->event().id;
    const qsizetype events = store->events().size();
    root->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    QTest::qWait(10);
    // Looked up again for the same reason: the panel may have replaced its children.
    const auto* rebuilt = localPanel->findChild<ErrorDetailsButton*>();
    ASSERT_NE(rebuilt, nullptr);
    // The rebuilt button may get its snapshot only after more events have run, so the test waits
    // before reading it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilt->snapshot().has_value(); }, 1000));
    EXPECT_EQ(rebuilt->snapshot()->event().id, id);
    EXPECT_EQ(rebuilt->text(), QStringLiteral("查看错误详情"));
    // The rebuilt button received the same error object, so the earlier event is found again and
    // only the label has changed language.
    EXPECT_EQ(store->events().size(), events);
}

}  // namespace
}  // namespace verdane
