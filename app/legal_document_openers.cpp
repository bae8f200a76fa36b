#include "app/legal_document_openers.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"

#include <QCoroTask>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The legal documents arrive with the sign-in pages; until then the shared
// placeholder opens over the consent page and closes back to it.
void openPlaceholderDocument(QWidget* context) {
    [](QPointer<QWidget> context) -> QCoro::Task<> {
        if (!context) {
            co_return;
        }
        // A named builder: a lambda temporary inside the co_await expression is destroyed twice by g++ 12.
        AppDialogBuilder builder = [context] {
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            layout->addWidget(new AppPlaceholderPage(false));
            auto* close = new QPushButton(appInlineText(context, "关闭", "關閉", "Close"));
            close->setObjectName(QStringLiteral("legal-document-close"));
            QObject::connect(close, &QPushButton::clicked, close, [close] { dismissAppDialog(close); });
            layout->addWidget(close, 0, Qt::AlignRight);
            return page;
        };
        auto dialog = showAppAnchoredDialog(context, std::move(builder));
        co_await std::move(dialog);
    }(context);
}

}  // namespace

LegalDocumentOpeners appLegalDocumentOpeners() {
    // Each line takes the sign-in feature's document once it lands.
    return {openPlaceholderDocument, openPlaceholderDocument};
}

}  // namespace verdane
