// Prints "name 0xCODE" for each icon name of a list: the code point of the glyph
// the font's ligature gives the name (the highest code point when several
// map to it). Build: g++ -std=c++20 -fPIC material_symbols_codepoints.cpp $(pkg-config --cflags --libs Qt6Gui)
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QFile>
#include <QTextStream>
#include <QFontDatabase>
#include <map>
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QRawFont raw(QString::fromLocal8Bit(argv[1]), 24);
    int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    std::map<quint32, quint32> glyphToCode;
    for (quint32 cp = 0xE000; cp <= 0xF8FF; ++cp) {
        QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        auto g = raw.glyphIndexesForString(s);
        if (!g.isEmpty() && g[0] != 0)
            glyphToCode[g[0]] = cp;
    }
    QFile f(QString::fromLocal8Bit(argv[2]));
    f.open(QIODevice::ReadOnly);
    QTextStream in(&f);
    QTextStream out(stdout);
    QFont font(family);
    font.setPixelSize(24);
    while (!in.atEnd()) {
        QString name = in.readLine().trimmed();
        if (name.isEmpty())
            continue;
        QTextLayout layout(name, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        auto runs = layout.glyphRuns();
        quint32 glyph = 0;
        int count = 0;
        for (auto& r : runs) {
            count += r.glyphIndexes().size();
            if (!r.glyphIndexes().isEmpty())
                glyph = r.glyphIndexes()[0];
        }
        auto it = glyphToCode.find(glyph);
        if (count != 1 || it == glyphToCode.end()) {
            out << "MISSING " << name << " " << count << "\n";
            continue;
        }
        out << name << " 0x" << QString::number(it->second, 16).toUpper() << "\n";
    }
}
