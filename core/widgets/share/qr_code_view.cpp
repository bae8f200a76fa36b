/*
 * Turns a text into a grid of modules once, at construction, and paints that grid on each paint
 * event. A size of 0 marks a text without a symbol, and painting stops on it before dividing by
 * the size.
 */
#include "core/widgets/share/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

namespace verdane {

QrCodeModules encodeQrCode(const QString& text) {
    QrCodeModules modules;
    if (text.isEmpty()) {
        return modules;
    }
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_L);
    if (!code) {
        return modules;
    }
    modules.size = code->width;
    modules.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < modules.dark.size(); ++i) {
        // libqrencode keeps the colour in the lowest bit; the other bits describe the module's
        // role and must be masked off.
        modules.dark[i] = (code->data[i] & 1) != 0;
    }
    QRcode_free(code);
    return modules;
}

// modules_ is encoded from text_, so text_ must stay declared before it.
QrCodeView::QrCodeView(QString text, int side, int margin, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), side_(side), margin_(margin), modules_(encodeQrCode(text_)) {
    setObjectName(QStringLiteral("qr-code"));
    setFixedSize(side_, side_);
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (modules_.size == 0) {
        return;
    }
    // With side 220, margin 10 and 25 modules, a cell is 200 / 25 = 8.
    const double cell = double(side_ - 2 * margin_) / modules_.size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules_.size; ++y) {
        for (int x = 0; x < modules_.size; ++x) {
            if (modules_.at(x, y)) {
                // Each module is drawn a hair wider, so that neighbours meet without seams.
                painter.drawRect(QRectF(margin_ + x * cell, margin_ + y * cell, cell + 0.05, cell + 0.05));
            }
        }
    }
}

}  // namespace verdane
