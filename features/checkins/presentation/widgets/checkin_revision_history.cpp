/*
 * Shows the revisions of one submission in a collapsible card that is filled on demand. Toggling
 * the head runs setOpen(), which starts the session read; state changes of that read call
 * render(), which throws the body away and builds it again as a placeholder, an error with a
 * retry, or one collapsible entry per revision. The session id picks what is read, while the
 * check-in id serves only for the advice icon. Which entries were open is not kept between
 * renders, so they come back collapsed.
 */
#include "features/checkins/presentation/widgets/checkin_revision_history.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "features/checkins/application/checkin_session_read.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/checkins/presentation/widgets/checkin_section_header.h"
#include "features/messages/presentation/widgets/private_message_content.h"
#include "features/tavix/presentation/widgets/tavix_answer_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kNoteEditingGlyph = 0xE745;  // edit_note

}  // namespace

QString checkinRevisionTitle(const AppLocalizations& texts, qint64 revisionNo) {
    if (revisionNo == 1) {
        return texts.pick(QStringLiteral("初次填写"), QStringLiteral("初次填寫"), QStringLiteral("Initial answers"));
    }
    // Revision 2 is the first edit, hence the subtraction: 2 gives "Edit 1" and 5 gives "Edit 4".
    const QString n = QString::number(revisionNo - 1);
    return texts.pick(QStringLiteral("第 ") + n + QStringLiteral(" 次修改"), QStringLiteral("第 ") + n + QStringLiteral(" 次修改"),
                      QStringLiteral("Edit ") + n);
}

CheckinRevisionHistory::CheckinRevisionHistory(ProviderContainer& container, QString sessionId, qint64 checkinId,
                                               QWidget* parent)
    : QWidget(parent), container_(container), checkinId_(checkinId),
      read_(makeCheckinSessionRead(container, std::move(sessionId))) {
    setObjectName(QStringLiteral("checkin-revision-history"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    header_ = new CheckinSectionHeader(
        kNoteEditingGlyph, appInlineText(this, "本次提交的修改轨迹", "本次提交的修改軌跡", "Changes to this submission"),
        appInlineText(this, "查看提交前的填写内容和建议", "查看提交前的填寫內容和建議",
                      "Review answers and advice from before submission"));
    header_->setObjectName(QStringLiteral("checkin-revision-history-toggle"));
    column->addWidget(header_);
    body_ = new QWidget;
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // Starts hidden to match the head, which starts unchecked.
    body_->hide();
    column->addWidget(body_);
    auto* card = new AppAdaptiveContentPanel(inside, {.padding = QMargins(12, 4, 12, 8)});
    card->setObjectName(QStringLiteral("checkin-revision-history-card"));
    layout->addWidget(card);
    // The head's checked state drives the body: a click and a setOpen() call from code both arrive
    // here through toggled.
    connect(header_, &QAbstractButton::toggled, this, [this](bool open) { setOpen(open); });
    // State changes are drawn even while the section is closed; the hidden body is then rebuilt
    // out of sight.
    connection_ = connect(read_.get(), &StateNotifierBase::stateChanged, this, [this] { render(); });
}

// isVisible() is false while a parent is hidden, even for an open section, so the head's checked
// state is asked as well.
bool CheckinRevisionHistory::isOpen() const { return body_->isVisible() || header_->isChecked(); }

void CheckinRevisionHistory::setOpen(bool open) {
    // After a click the head is already in its new state and this branch is skipped. From code,
    // setOpen(true) on a closed section checks the head, whose toggled signal calls setOpen(true)
    // again; that inner call does the work, and returning here keeps it from running twice.
    if (header_->isChecked() != open) {
        header_->setChecked(open);
        return;
    }
    body_->setVisible(open);
    if (open) {
        read_->read();
        // Draws the present state even if read() changes nothing, as when the section is reopened
        // with its session already there.
        render();
    }
}

void CheckinRevisionHistory::render() {
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted. This
    // clears everything because bodyLayout_ receives only widgets; the layouts inside an entry go
    // with that entry.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& value = read_->state();
    // A state that does not exist yet counts as loading. Loading is tested before the error, so a
    // repeated read shows the placeholder rather than an earlier failure.
    if (!value || value->isLoading()) {
        bodyLayout_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
        return;
    }
    if (value->hasError()) {
        bodyLayout_->addWidget(checkinSectionLabel(
            appInlineText(this, "暂时无法加载，请重试", "暫時無法載入，請重試", "Unable to load. Please try again.")));
        auto* retry = checkinTextButton(appInlineText(this, "重试", "重試", "Retry"), "checkin-revision-history-retry");
        // Passes true, unlike the read on opening; the state changes that follow redraw the body
        // through the connection made in the constructor.
        connect(retry, &QPushButton::clicked, this, [this] { read_->read(true); });
        bodyLayout_->addWidget(retry, 0, Qt::AlignLeading);
        return;
    }
    const CheckinSession& session = value->value();
    const AppLocalizations texts = AppLocalizations::of(this);
    const std::vector<Json> revisions = session.revisions();
    const std::vector<CheckinAdvice> advices = session.advices();
    // Walks the list backwards, so the newest revision comes out on top as long as the session
    // lists them in ascending order.
    for (auto it = revisions.rbegin(); it != revisions.rend(); ++it) {
        // The number ties a revision to its advice below, so a gap in the numbering does not shift
        // advice to another entry.
        const qint64 number = it->value("revisionNo", qint64(0));
        auto* entry = new QFrame;
        entry->setObjectName(QStringLiteral("checkin-revision-entry"));
        auto* entryLayout = new QVBoxLayout(entry);
        auto* toggle = new CheckinSectionHeader(
            0, checkinRevisionTitle(texts, number),
            formatLocalizedDateTime(texts, QDateTime::fromMSecsSinceEpoch(it->value("createdAt", qint64(0)))));
        toggle->setObjectName(QStringLiteral("checkin-revision-title"));
        entryLayout->addWidget(toggle);
        auto* content = new QWidget;
        auto* contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        contentLayout->addWidget(new TavixAnswerList(session.schema(), checkinRevisionAnswers(*it)));
        // With two advices for revision 2 and none for revision 1, "Edit 1" gets two blocks in
        // their stored order and "Initial answers" gets none. An advice whose number fits no
        // revision is not shown.
        for (const CheckinAdvice& advice : advices) {
            if (advice.revisionNo() != number) {
                continue;
            }
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            contentLayout->addWidget(divider);
            auto* row = new QHBoxLayout;
            row->addWidget(checkinAdviceIcon(container_, checkinId_, 20));
            row->addWidget(checkinSectionLabel(appInlineText(this, "填写建议", "填寫建議", "Writing advice"), true), 1);
            contentLayout->addLayout(row);
            // Existing text wins over the status. Without text, FAILED gets its own line and any
            // other status reads as still in preparation.
            if (const std::optional<QString> text = advice.content()) {
                contentLayout->addWidget(new PrivateMessageContent(*text, {}));
            } else if (advice.status() == QLatin1String("FAILED")) {
                contentLayout->addWidget(checkinSectionLabel(
                    appInlineText(this, "此次建议未生成成功", "此次建議未產生成功", "This advice could not be generated")));
            } else {
                contentLayout->addWidget(checkinSectionLabel(
                    appInlineText(this, "建议正在处理中", "建議正在處理中", "Advice is being prepared")));
            }
        }
        // Hidden explicitly, or it would appear together with its entry while the toggle is still
        // unchecked.
        content->hide();
        connect(toggle, &QAbstractButton::toggled, content, &QWidget::setVisible);
        entryLayout->addWidget(content);
        bodyLayout_->addWidget(entry);
    }
}

}  // namespace verdane
