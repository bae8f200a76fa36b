// Draws assets/images/verdane_app_icon.png: the eco leaf of the icon font on a green gradient.
// Build like material_symbols_codepoints.cpp; run with the font and the output path.
#include <QGuiApplication>
#include <QPainter>
#include <QImage>
#include <QFontDatabase>
#include <QLinearGradient>
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    QImage img(512, 512, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 512, 512);
    g.setColorAt(0, QColor(0xFF65D69B));
    g.setColorAt(1, QColor(0xFF147A55));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRect(0, 0, 512, 512);
    QFont f(family);
    f.setPixelSize(340);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 512, 512), Qt::AlignCenter, QString(QChar(0xEA35)));  // eco
    p.end();
    img.save(QString::fromLocal8Bit(argv[2]));
}
