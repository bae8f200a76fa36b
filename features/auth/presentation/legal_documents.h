#pragma once
// The two legal documents built into the app, in three languages, and the
// full-screen page that shows one of them.
#include <QString>
#include <QWidget>

namespace verdane {

struct LegalDocument {
    QString title;
    QString body;
};

LegalDocument userAgreement(const QWidget* context);
LegalDocument privacyPolicy(const QWidget* context);

// Push the document's full-screen page over `context`'s window; no result.
void showUserAgreementDialog(QWidget* context);
void showPrivacyPolicyDialog(QWidget* context);

}  // namespace verdane
