#pragma once
// The tables of a rendered markdown document.
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace verdane::test {

inline QTextTable* firstTable(const QTextDocument& doc) {
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

}  // namespace verdane::test
