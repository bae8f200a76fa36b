#pragma once
// A finished coffee review as share images: laid out once off stage at the
// images' text width, cut between lines into long images (at most 4000 high)
// or posters (720 high), previewed scaled, and saved one after the other as
// labelled PNGs. Saving waits for the user's own invitation code, which every
// image carries with its QR code.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class AppSelectionButton;
class ShareCanvas;

class CoffeeSharePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int imageWidth = 540;
    static constexpr int contentWidth = 472;
    static constexpr int headerHeight = 208;
    static constexpr int footerHeight = 192;
    static constexpr int posterHeight = 720;
    static constexpr int posterSlice = 320;
    static constexpr int longSlice = 4000;

    CoffeeSharePage(ProviderContainer& container, QString title, QString output, QString date,
                    QWidget* parent = nullptr);
    ~CoffeeSharePage() override;

    void setPoster(bool poster);
    bool poster() const { return poster_; }
    bool saving() const { return saving_; }
    std::optional<double> measuredHeight() const { return measuredHeight_; }
    const std::vector<QRectF>& lineBoxes() const { return lines_; }
    std::vector<std::pair<double, double>> slices() const;
    // The drawings of the images, one per slice, while the preview is shown.
    const std::vector<ShareCanvas*>& sheets() const { return sheets_; }
    QPushButton* saveButton() const { return save_; }
    bool showsAccountChanged() const;
    QCoro::Task<> save();

private:
    void measure();
    void render();
    ShareCanvas* makeSheet(const QString& code, int index, int count, std::pair<double, double> slice);
    QWidget* makeReview() const;

    ProviderContainer& container_;
    QString owner_;
    QString title_, output_, date_;
    bool poster_ = false;
    bool saving_ = false;
    std::optional<double> measuredHeight_;
    std::vector<QRectF> lines_;
    std::unique_ptr<ShareCanvas> measuring_;
    std::vector<ShareCanvas*> sheets_;
    QString sheetsFor_;
    QVBoxLayout* preview_ = nullptr;
    QWidget* previewBody_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* accountChanged_ = nullptr;
    QPushButton* save_ = nullptr;
    AppSelectionButton* longButton_ = nullptr;
    AppSelectionButton* posterButton_ = nullptr;
    ProviderSubscription code_;
    ProviderSubscription user_;
    OwnedTasks tasks_;
};

}  // namespace verdane
