#pragma once
// The tiles of the image pickers: a square preview of a local file with a
// red round delete button at its top right, the add-more tile, and the
// full-screen viewer of a local file (zoom 0.5x to 4x).
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace verdane {

class ActionImageTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 88;
    ActionImageTile(QString path, std::function<void()> onOpen, std::function<void()> onDelete,
                    QWidget* parent = nullptr);
    const QString& path() const { return path_; }
    QAbstractButton* deleteButton() const { return delete_; }
    bool decoded() const { return !image_.isNull(); }
    bool failed() const { return failed_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> decode();
    QString path_;
    std::function<void()> onOpen_;
    QImage image_;
    bool failed_ = false;
    QAbstractButton* delete_ = nullptr;
};

class ActionAddImageTile : public QWidget {
    Q_OBJECT
public:
    explicit ActionAddImageTile(std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {ActionImageTile::side, ActionImageTile::side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

// The header row of the pickers: "照片" / "Photos", and a spinner while busy
// or else the given trailing control.
QWidget* actionPhotosHeader(QWidget* context, bool busy, QWidget* trailing = nullptr);
// The full-width box that opens the picker while nothing is chosen.
QWidget* actionPickFromGalleryBox(QWidget* context, bool enabled, std::function<void()> onTap);
// "已选择 N/3 张照片" / "已選擇 N/3 張照片" / "N/3 photos selected".
QString actionPhotoCountText(const QWidget* context, int count, int maximum);

QCoro::Task<> showLocalImageViewer(QWidget* context, QString path);

}  // namespace verdane
