#pragma once
// The words a window shows in its widgets: labels, buttons, placeholders and
// tabs that are in view, to check that a page speaks one language.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>

namespace verdane::test {

inline QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    const auto add = [&texts](QString text) {
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        text = text.trimmed();
        if (!text.isEmpty()) {
            texts.append(text);
        }
    };
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            add(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(button->text());
        } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
            add(line->placeholderText());
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
            add(plain->placeholderText());
        } else if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) {
            add(rich->placeholderText());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs->tabText(i));
            }
        }
    }
    return texts;
}

// Shown texts holding an English word (three letters or more) that is not one of `allowed`: the
// names the service gives its records, which stay as the service wrote them.
inline QStringList englishIn(const QStringList& texts, const QStringList& allowed = {}) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList found;
    for (QString text : texts) {
        for (const QString& name : allowed) {
            text.remove(name);
        }
        if (text.contains(word)) {
            found.append(text);
        }
    }
    return found;
}

}  // namespace verdane::test
