/*
 * Holds text fields to their limits by correcting them after a change. For plain text fields
 * actionContentWatch remembers the last accepted text and cursor and asks a rule what to keep:
 * format takes or refuses an edit whole, the other rule cuts it. The line edit version needs no
 * memory, since it only cuts the new text.
 */
#include "features/verdane/presentation/widgets/action_content_input_formatter.h"

#include "core/utils/input_validators.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <memory>

namespace verdane {
namespace {

// Keeps the last accepted text of a field and restores it on a refused edit.
void actionContentWatch(QPlainTextEdit* field, std::function<QString(const QString&, const QString&)> rule) {
    // Shared pointers, because both handlers work on the same values and outlive this function.
    auto accepted = std::make_shared<QString>(field->toPlainText());
    auto cursorBefore = std::make_shared<int>(field->textCursor().position());
    QObject::connect(field, &QPlainTextEdit::cursorPositionChanged, field, [field, accepted, cursorBefore] {
        // While an edit is still being judged the text differs from the accepted one, so the
        // cursor move it causes does not overwrite the position to return to.
        if (field->toPlainText() == *accepted) {
            *cursorBefore = field->textCursor().position();
        }
    });
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, accepted, cursorBefore, rule] {
        const QString now = field->toPlainText();
        if (now == *accepted) {
            return;
        }
        const QString kept = rule(*accepted, now);
        if (kept != now) {
            // Refused: where it was; cut: at the end of what was kept.
            const int position = kept == *accepted ? *cursorBefore : int(kept.size());
            // Accepted first, so the change this replacement announces passes.
            *accepted = kept;
            // setPlainText resets the cursor and the undo history, so the cursor has to be placed
            // again afterwards.
            field->setPlainText(kept);
            QTextCursor cursor = field->textCursor();
            cursor.setPosition(std::clamp(position, 0, int(kept.size())));
            field->setTextCursor(cursor);
            *cursorBefore = cursor.position();
            return;
        }
        *accepted = now;
        *cursorBefore = field->textCursor().position();
    });
}

}  // namespace

bool ActionContentInputFormatter::accepts(const QString& text) {
    return text.size() <= maxLength && !InputValidators::containsEmoji(text);
}

QString ActionContentInputFormatter::format(const QString& oldText, const QString& newText) {
    return accepts(newText) ? newText : oldText;
}

void ActionContentInputFormatter::install(QPlainTextEdit* field) {
    actionContentWatch(field, [](const QString& oldText, const QString& newText) { return format(oldText, newText); });
}

int actionTextCharacterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary returns -1 past the end, which ends the loop; an empty text counts 0.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

QString actionTextCutToCharacters(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    // With limit 2, "abc" stops at position 2 and gives "ab". With limit 5 the finder runs out at
    // count 3 and position -1, so the text is returned whole and the position is not used.
    while (count < limit && (position = finder.toNextBoundary()) > 0) {
        ++count;
    }
    return count < limit ? text : text.left(position);
}

void installActionTextCharacterLimit(QPlainTextEdit* field, int limit) {
    actionContentWatch(
        field, [limit](const QString&, const QString& newText) { return actionTextCutToCharacters(newText, limit); });
}

void installActionTextCharacterLimit(QLineEdit* field, int limit) {
    QObject::connect(field, &QLineEdit::textChanged, field, [field, limit](const QString& text) {
        const QString cut = actionTextCutToCharacters(text, limit);
        if (cut != text) {
            // setText emits textChanged again, but the cut text is within the limit, so the second
            // pass changes nothing.
            field->setText(cut);
        }
    });
}

}  // namespace verdane
