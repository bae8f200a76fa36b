#pragma once
// A QR code of a text for the share posters: black square modules on white
// with a quiet margin, error correction level L, the symbol version the
// encoder chooses. An empty text or one the encoder refuses draws the white
// square alone.
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace verdane {

// The modules of the symbol, row after row (true: dark); empty when it cannot be encoded.
struct QrCodeModules {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};
QrCodeModules encodeQrCode(const QString& text);

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    // `side` includes the quiet margin `margin`.
    QrCodeView(QString text, int side, int margin, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QrCodeModules& modules() const { return modules_; }
    QSize sizeHint() const override { return QSize(side_, side_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int side_;
    int margin_;
    QrCodeModules modules_;
};

}  // namespace verdane
