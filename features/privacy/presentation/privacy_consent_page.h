#pragma once
// The page shown before anything else until the current privacy notice is
// accepted: the notice with Decline and Agree, and the view after declining,
// from which the notice can be reviewed again. Both link to the two legal
// documents.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace verdane {

class PrivacyConsentController;

// Opens one legal document over `context`.
using LegalDocumentOpener = std::function<void(QWidget* context)>;
struct LegalDocumentOpeners {
    LegalDocumentOpener privacyPolicy;
    LegalDocumentOpener userAgreement;
};

class PrivacyConsentPage : public QWidget {
    Q_OBJECT
public:
    PrivacyConsentPage(std::shared_ptr<PrivacyConsentController> controller, LegalDocumentOpeners documents,
                       QWidget* parent = nullptr);

    bool declined() const { return declined_; }
    bool saving() const { return saving_; }
    bool saveFailed() const { return saveFailed_; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    QWidget* buildNotice();
    QWidget* buildDeclined();
    QWidget* buildDocuments();
    QString text(const char* key) const;
    void accept();

    std::shared_ptr<PrivacyConsentController> controller_;
    LegalDocumentOpeners documents_;
    QPointer<QWidget> view_;
    bool declined_ = false;
    bool saving_ = false;
    bool saveFailed_ = false;
};

}  // namespace verdane
