#pragma once
// How a submitted check-in's answers developed: every revision of its
// session, newest first, with the writing advice given on each. Nothing is
// read until the section is first opened; reopening keeps what was read.
#include "core/di/provider.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace verdane {

class CheckinSectionHeader;
class CheckinSessionRead;

// "初次填写" for revision 1, else "第 N 次修改" / "Edit N" with N = revision − 1.
QString checkinRevisionTitle(const class AppLocalizations& texts, qint64 revisionNo);

class CheckinRevisionHistory : public QWidget {
    Q_OBJECT
public:
    CheckinRevisionHistory(ProviderContainer& container, QString sessionId, qint64 checkinId, QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const;

private:
    void render();

    ProviderContainer& container_;
    qint64 checkinId_;
    std::shared_ptr<CheckinSessionRead> read_;
    CheckinSectionHeader* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QMetaObject::Connection connection_;
};

}  // namespace verdane
