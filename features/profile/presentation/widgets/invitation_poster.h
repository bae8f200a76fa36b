#pragma once
// The invitation poster: 540 × 720 logical pixels with the headline, a QR
// code of the invitation link (146 square, quiet margin 8) and the code.
#include <QImage>
#include <QString>
#include <QWidget>

namespace verdane {

// The QR code of `text` as black modules on white, `side` pixels square
// including a quiet margin of `margin` pixels; a null image when it cannot be made.
QImage invitationQrImage(const QString& text, int side, int margin);

class InvitationPoster : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 720;
    explicit InvitationPoster(QString code, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    QImage qr_;
};

// The poster drawn at twice its size (1080 × 1440 at a pixel ratio of 2). The
// poster is opaque, so it is drawn straight into the opaque format the JPEG
// encoder takes and needs no conversion.
QImage captureInvitationPoster(QWidget& poster);

// The captured poster to a JPEG of quality 95; FormatException "图片生成失败"
// for an empty capture. Run off the UI thread.
QByteArray encodeInvitationJpeg(const QImage& poster);

}  // namespace verdane
