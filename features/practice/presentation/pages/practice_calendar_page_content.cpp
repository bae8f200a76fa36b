// The plan creations and content management of the practice calendar page:
// every way of adding a plan ends in the order editor, whose save creates it.
#include "core/error/data_format_exception.h"
#include "core/messages/feature_error.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/application/practice_calendar_page_controller.h"
#include "features/practice/domain/practice_configuration_file.h"
#include "features/practice/presentation/pages/calendar_content_editor.h"
#include "features/practice/presentation/pages/practice_calendar_page.h"
#include "features/practice/presentation/pages/practice_calendar_page_dialogs.h"
#include "features/practice/presentation/pages/practice_page_links.h"

#include <QPointer>

namespace verdane {
namespace {

// Each step in this namespace is a free coroutine that takes its arguments by value. The lambdas
// given to the controller's run() only call a step, so the coroutine frame holds its own copies
// and does not depend on the lambda's captures after a suspension. The page travels as a QPointer
// and is tested before use, because it can be destroyed before the step gets its turn.
QCoro::Task<> calendarOrderStep(QPointer<PracticeCalendarPage> page, QString proposedName,
                                std::optional<QString> versionId) {
    if (page) {
        auto opening = page->openOrder(proposedName, versionId, std::nullopt);
        co_await std::move(opening);
    }
}

// Exactly one of the two sources has to be set: a URL wins, and without one the configuration is
// dereferenced unchecked. import() keeps this rule by returning early when both are empty. The
// controller finishes the import even if the page closes meanwhile; only the order editor is then
// left out.
QCoro::Task<> calendarImportStep(QPointer<PracticeCalendarPage> page,
                                 std::shared_ptr<PracticeCalendarPageController> controller, std::optional<QString> url,
                                 std::optional<Json> configuration) {
    auto importing = url ? controller->importUrl(*url) : controller->importFile(*configuration);
    const PracticeConfigurationVersion version = co_await std::move(importing);
    if (page) {
        auto adding = page->addImported(version);
        co_await std::move(adding);
    }
}

QCoro::Task<> calendarCreateContentStep(QPointer<PracticeCalendarPage> page) {
    if (!page) {
        co_return;
    }
    // The answer sits in a shared slot because the callback is stored in the editor's opening and
    // may live longer than this coroutine's frame. It stays empty until the editor reports
    // something.
    auto answer = std::make_shared<std::optional<PracticeConfigurationAnswer>>();
    PracticeConfigurationEditorOpening opening;
    opening.handBackImport = true;
    opening.saved = [answer](std::optional<PracticeConfigurationAnswer> saved) { *answer = std::move(saved); };
    QWidget* editor = page->container().read(practicePageLinksProvider)->configurationEditor(page->container(), opening);
    auto editing = pushAppPage(page, editor);
    co_await std::move(editing);
    // Both can fail after the wait: the page may be gone, or the editor may have closed without an
    // answer. Either way no order editor opens.
    if (!page || !*answer) {
        co_return;
    }
    // An answer without a version is the version itself.
    const PracticeConfigurationAnswer& imported = **answer;
    const PracticeConfigurationVersion version =
        imported.holdsVersion() ? imported.version() : PracticeConfigurationVersion::fromJson(imported.toJson());
    auto adding = page->addImported(version);
    co_await std::move(adding);
}

// Reads the current version first, so the editor opens on that version and not on data the page
// happened to hold. The step lasts until the editor page closes, and unlike the creation step it
// takes no answer back and adds no plan.
QCoro::Task<> calendarEditContentStep(QPointer<PracticeCalendarPage> page,
                                      std::shared_ptr<PracticeCalendarPageController> controller,
                                      PracticeConfiguration configuration) {
    auto reading = controller->currentVersion(configuration);
    const PracticeConfigurationVersion version = co_await std::move(reading);
    if (!page) {
        co_return;
    }
    PracticeConfigurationEditorOpening opening;
    opening.configuration = configuration;
    opening.version = version;
    QWidget* editor = page->container().read(practicePageLinksProvider)->configurationEditor(page->container(), opening);
    auto editing = pushAppPage(page, editor);
    co_await std::move(editing);
}

}  // namespace

// A missing version id leads to the built-in seeds, a given one to the items of that version;
// openOrder() makes the choice.
QCoro::Task<> PracticeCalendarPage::add(QString proposedName, std::optional<QString> versionId) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    auto running = controller_->run([self, proposedName, versionId] { return calendarOrderStep(self, proposedName, versionId); });
    co_await std::move(running);
}

// Collects the items to order, then shows the editor. Nothing is created here: the plan comes from
// the callback given to the editor.
QCoro::Task<> PracticeCalendarPage::openOrder(QString proposedName, std::optional<QString> versionId,
                                              std::optional<PracticeConfigurationVersion> imported) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    // A shared copy of the controller, since the member cannot be reached through a page that was
    // destroyed during a wait.
    const auto controller = controller_;
    std::vector<CalendarContentItem> items;
    if (!versionId) {
        const AppLocalizations texts = AppLocalizations::of(this);
        // The seed number itself, as text, becomes the item id: the first entry has id "1" and the
        // last "10", each with its name in the page's language.
        for (int seed = 1; seed <= 10; ++seed) {
            items.push_back({QString::number(seed), PredefinedSeedL10n::getSeedName(texts, seed)});
        }
    } else {
        auto reading = controller->versionItems(*versionId, imported);
        items = co_await std::move(reading);
    }
    // Reading the items can outlast the page, and pushing the editor below needs a live one.
    if (!self) {
        co_return;
    }
    // The callback holds the controller and the version id but not the page, so saving does not
    // depend on the page. An empty version id is passed on as it is, which marks a plan made from
    // the seeds.
    auto* editor = new CalendarContentEditor(
        proposedName, std::move(items), [controller, versionId](QString name, QStringList ids) {
            return controller->addPlan(versionId, std::move(name), std::move(ids));
        });
    auto editing = pushAppPage(this, editor);
    co_await std::move(editing);
}

// The id is wrapped in a set optional even when the version has no such field, so openOrder()
// takes the version branch and never offers the seeds for an import. The version object goes along
// for the item lookup.
QCoro::Task<> PracticeCalendarPage::addImported(PracticeConfigurationVersion version) {
    auto opening = openOrder(version.text("name").value_or(QString()),
                             version.text("configurationVersionId").value_or(QString()), version);
    co_await std::move(opening);
}

// Asking for the source happens before run(), so cancelling the prompt or the file picker starts
// no operation. With a typed address only url is set and the step calls importUrl(); with a picked
// file only configuration is set and it calls importFile().
QCoro::Task<> PracticeCalendarPage::import(bool fromUrl) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    const auto controller = controller_;
    std::optional<QString> url;
    std::optional<Json> configuration;
    try {
        if (fromUrl) {
            auto asking = askCalendarInput(this, appInlineText(this, "配置文件网址", "設定檔網址", "Configuration URL"));
            url = co_await std::move(asking);
        } else {
            auto picking = controller->pickConfiguration();
            const std::optional<QByteArray> utf8 = co_await std::move(picking);
            if (utf8 && self) {
                configuration = decodeConfigurationFile(*utf8);
            }
        }
    } catch (const std::exception& failure) {
        if (!self) {
            co_return;
        }
        // A file that cannot be read, or is no configuration, is named by one text.
        const bool known = practiceCalendarErrorText(AppLocalizations::of(this), failure).has_value();
        // Failures that have a text of their own are reported unchanged; others, such as a parser
        // error, are replaced by the invalid JSON code. The check needs the page for its language,
        // which is why a closed page returns before it.
        controller->fail(known ? std::current_exception()
                               : std::make_exception_ptr(DataFormatException(
                                     QStringLiteral("PRACTICE_CONFIGURATION_INVALID_JSON"), DataOperation::apiObject)));
        co_return;
    }
    // Cancelling leaves both sources empty and ends here without an error.
    if (!self || (!url && !configuration)) {
        co_return;
    }
    auto running = controller->run([self, controller, url, configuration] {
        return calendarImportStep(self, controller, url, configuration);
    });
    co_await std::move(running);
}

QCoro::Task<> PracticeCalendarPage::createContent() {
    const auto self = QPointer<PracticeCalendarPage>(this);
    auto running = controller_->run([self] { return calendarCreateContentStep(self); });
    co_await std::move(running);
}

QCoro::Task<> PracticeCalendarPage::editContent(PracticeConfiguration configuration) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    const auto controller = controller_;
    auto running = controller->run([self, controller, configuration] {
        return calendarEditContentStep(self, controller, configuration);
    });
    co_await std::move(running);
}

// The confirmation is awaited outside run(), so the operation begins only after a yes.
QCoro::Task<> PracticeCalendarPage::removeContent(PracticeConfiguration configuration) {
    const auto self = QPointer<PracticeCalendarPage>(this);
    auto asking = confirmCalendarContentRemoval(this);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // The member is read only after the page has been found alive, as the dialog may have
    // outlasted it.
    const auto controller = controller_;
    auto running = controller->run([controller, configuration] { return controller->removeContent(configuration); });
    co_await std::move(running);
}

// Restoring asks nothing and opens no page, so the operation captures just the controller and the
// configuration.
QCoro::Task<> PracticeCalendarPage::restoreContent(PracticeConfiguration configuration) {
    const auto controller = controller_;
    auto running = controller->run([controller, configuration] { return controller->restoreContent(configuration); });
    co_await std::move(running);
}

}  // namespace verdane
