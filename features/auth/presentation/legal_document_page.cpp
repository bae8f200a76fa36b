/*
 * Shows one of two legal texts as a page that covers the window. Each public function fetches its
 * document for the context's language and hands it to a shared helper, which opens a modal whose
 * builder creates the page. The page stacks a fixed title bar above a scrolling text, and its
 * close button dismisses the modal. Texts are picked at opening, so a page already open keeps its
 * language.
 */
#include "features/auth/presentation/legal_documents.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/network_status_title.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/auth/presentation/auth_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Fills the modal layer it is shown in.
class FullScreenPage : public QWidget {
public:
    // Larger than any real window, so the page asks for all the room the layer can give.
    QSize sizeHint() const override { return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }
};

// A full-screen page with the document's title, a close button and its selectable text.
QWidget* legalDocumentPage(QWidget* context, const LegalDocument& document) {
    auto* page = new FullScreenPage;
    page->setObjectName(QStringLiteral("legal-document-page"));
    // The modal layer is a window of its own: it does not inherit the app's palette.
    page->setPalette(AppTheme::of(context)->palette());
    // A plain child widget paints no background by default; without this, whatever lies beneath
    // would show through the text.
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("legal-document-close"));
    const auto theme = AppTheme::of(context);
    close->setIcon(verdaneGlyphIcon(auth_icons::close, theme->scheme.onSurface, 24));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setToolTip(appInlineText(context, "关闭", "關閉", "Close"));
    // Using `page` as the context object drops the connection when the page is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QToolButton::clicked, page, [page] { dismissAppDialog(page); });
    barLayout->addWidget(close);
    auto* title = new QLabel(document.title);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    barLayout->addWidget(new NetworkStatusTitle(title), 1);
    layout->addWidget(bar);

    // QLabel detects the format itself, so a body that looks like HTML would be rendered as rich
    // text.
    auto* body = new QLabel(document.body);
    body->setObjectName(QStringLiteral("legal-document-body"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->setContentsMargins(20, 8, 20, 24);
    QFont font = body->font();
    font.setPixelSize(14);
    body->setFont(font);
    body->setStyleSheet(QStringLiteral("QLabel { line-height: 165%; }"));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("legal-document-scroll-view"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the text wraps again on resize instead of
    // staying at its initial size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(new AdaptiveContentFrame(body, 760, AdaptiveContentFrame::Height::FollowsContent));
    // The stretch gives the text all height left below the 56 px bar.
    layout->addWidget(scroll, 1);
    return page;
}

void showLegalDocument(QWidget* context, LegalDocument document) {
    // The builder holds its own copy of the document, but `context` is a plain pointer and must
    // still be alive when the builder runs.
    auto showing = showAppAnchoredDialog(context, [context, document] { return legalDocumentPage(context, document); },
                                         {.barrierDismissible = false});
    // The page yields no result, so nothing waits for the dialog to close.
    Q_UNUSED(showing);
}

}  // namespace

void showUserAgreementDialog(QWidget* context) { showLegalDocument(context, userAgreement(context)); }
void showPrivacyPolicyDialog(QWidget* context) { showLegalDocument(context, privacyPolicy(context)); }

}  // namespace verdane
