#pragma once
// The Cantonese voice's text front end: digits read as Chinese numerals,
// Latin words kept whole, Chinese segmented by longest match against the
// pack's word dictionary, readings split into initial, rhyme and tone tokens,
// and the token text encoded through the added tokens and SentencePiece.
#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace verdane {

// A run of ASCII digits as Chinese numerals ("2024" -> "二千零二十四").
QString cantoneseNumber(const QString& digits);

// A "CJYP" dictionary file: its entries, a later key replacing an earlier one.
QHash<QString, QString> readCantoneseDictionary(const QString& path);

class CantoneseText {
public:
    // Reads word.bin, char.bin, added_tokens.json and tokenizer.model of `folder`.
    explicit CantoneseText(const QString& folder);
    ~CantoneseText();

    std::vector<int> encode(const QString& text) const;
    // The token text before it is encoded (tokens joined with single spaces).
    QString tokenText(const QString& text) const;

private:
    QHash<QString, QString> words_;
    QHash<QString, QString> characters_;
    // In file order.
    std::vector<std::pair<std::string, int>> addedTokens_;
    QHash<QString, int> addedTokenIds_;
    std::unique_ptr<sentencepiece::SentencePieceProcessor> tokenizer_;
};

}  // namespace verdane
