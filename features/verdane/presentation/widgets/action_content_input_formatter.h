#pragma once
// Input rules of the action forms' text fields. The content field refuses an
// edit whole when it would bring an emoji or pass 150 UTF-16 code units: a
// keystroke at the limit adds nothing and a long paste is dropped, never cut,
// so no text ends up shortened where the user cannot see it. The description
// and partner fields cut longer input at their limit in user-perceived
// characters.
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace verdane {

class ActionContentInputFormatter {
public:
    static constexpr int maxLength = 150;

    // The value the field keeps: the new text when it is acceptable, else the
    // old one.
    static QString format(const QString& oldText, const QString& newText);
    static bool accepts(const QString& text);

    // Applies the rule to every edit of `field`: a refused edit is undone
    // whole, the cursor back where it was.
    static void install(QPlainTextEdit* field);
};

// The number of user-perceived characters (grapheme clusters) of a text.
int actionTextCharacterCount(const QString& text);
// The text cut after `limit` user-perceived characters.
QString actionTextCutToCharacters(const QString& text, int limit);
// Cuts every edit of `field` after `limit` user-perceived characters.
void installActionTextCharacterLimit(QPlainTextEdit* field, int limit);
void installActionTextCharacterLimit(QLineEdit* field, int limit);

}  // namespace verdane
