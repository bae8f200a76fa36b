#pragma once
// The page on which a user creates an item configuration or edits one (a new
// version), and the page of one item of it. A creation is sent as a durable
// import under one request id made with the page: after a failure whose
// outcome is unknown the page locks and resends the identical request; a
// creation refused for its content unlocks the page with a new request id.
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace verdane {

class ProviderContainer;

class PracticeConfigurationEditor : public PracticeColumnPage {
    Q_OBJECT
public:
    // `summary` and `document` when editing; `handBack`: a creation closes with the created configuration.
    // `saved` hears of a success before the page closes (with the created configuration when `handBack`).
    PracticeConfigurationEditor(ProviderContainer& container, std::optional<PracticeConfiguration> summary,
                                std::optional<PracticeConfigurationVersion> document, bool handBack,
                                std::function<void(std::optional<PracticeConfigurationAnswer>)> saved = {},
                                QWidget* parent = nullptr);

    const std::vector<PracticeConfigurationItem>& items() const { return items_; }
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    bool editable() const { return !saving_ && !pinned_; }
    bool pinned() const { return pinned_.has_value(); }
    const QString& requestId() const { return requestId_; }
    std::optional<qint64> version() const { return version_; }
    QString errorText() const;
    void moveItem(int from, int to);
    void removeItem(int index);
    void putItem(std::optional<int> index, PracticeConfigurationItem item);
    QCoro::Task<> editItem(std::optional<int> index);
    QCoro::Task<> save();
    // Asks, then drops the pinned creation from the journal and unlocks the page.
    QCoro::Task<> discardPinned();

protected:
    void render() override;

private:
    ProviderContainer& container_;
    std::optional<PracticeConfiguration> summary_;
    std::optional<PracticeConfigurationVersion> document_;
    bool handBack_;
    std::function<void(std::optional<PracticeConfigurationAnswer>)> saved_;
    std::optional<qint64> version_;
    std::vector<PracticeConfigurationItem> items_;
    bool saving_ = false;
    std::optional<QString> message_;
    std::exception_ptr error_;
    // The creation document sent first, resent unchanged until the service answers.
    std::optional<PracticeConfigurationVersion> pinned_;
    QString requestId_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
};

class PracticeItemEditor : public PracticeColumnPage {
    Q_OBJECT
public:
    PracticeItemEditor(std::optional<PracticeConfigurationItem> item, QString fallbackKey, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* markdownField() const { return markdown_; }
    // The expanded landscape layout with at least 1000 of width: the form beside a live preview.
    bool wideMode() const;
    void save();

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the markdown text rendered in the preview, where one is shown.
    void showPreview();

    std::optional<PracticeConfigurationItem> item_;
    QString fallbackKey_;
    bool preview_ = false;
    bool wide_ = false;
    QWidget* previewHolder_ = nullptr;
    QString error_;
    QLineEdit* name_ = nullptr;
    QLineEdit* summary_ = nullptr;
    QPlainTextEdit* markdown_ = nullptr;
};

}  // namespace verdane
