/*
 * Turns written text into the token ids of the Cantonese voice in two stages. The dictionaries,
 * added-token table and SentencePiece model are loaded together when the object is built, and a
 * bad one stops it with an exception. After that, encoding first calls tokenText, which spells out
 * digits, looks up readings and splits them into sound tokens. It then cuts that string at the
 * added tokens and gives the stretches between them to SentencePiece. The added-token table serves
 * both stages: as a set of known rhymes in the first and as an ordered match list in the second.
 */
#include "worker/voice/cantonese_text.h"

#include "core/error/platform_errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>

#include <nlohmann/json.hpp>
#include <sentencepiece_processor.h>

#include <stdexcept>

namespace verdane {
namespace {

// Indexed by the digit's value, so the order of the characters matters.
const QString numerals = QString::fromUtf8("零一二三四五六七八九");
// Indexed by the number of places to the right of a digit; the ones place has an empty unit.
const QStringList placeUnits{QString(), QString::fromUtf8("十"), QString::fromUtf8("百"), QString::fromUtf8("千")};

// Tried in this order.
const QStringList jyutpingInitials{QStringLiteral("ng"), QStringLiteral("gw"), QStringLiteral("kw"),
                                   QStringLiteral("b"),  QStringLiteral("p"),  QStringLiteral("m"),
                                   QStringLiteral("f"),  QStringLiteral("d"),  QStringLiteral("t"),
                                   QStringLiteral("n"),  QStringLiteral("l"),  QStringLiteral("g"),
                                   QStringLiteral("k"),  QStringLiteral("h"),  QStringLiteral("w"),
                                   QStringLiteral("z"),  QStringLiteral("c"),  QStringLiteral("s"),
                                   QStringLiteral("j")};

// Each character must be an ASCII digit, since its offset from '0' is used as an index unchecked.
// "007" gives "零零七".
QString digitByDigit(const QString& digits) {
    QString out;
    for (const QChar digit : digits) {
        out += numerals[digit.unicode() - '0'];
    }
    return out;
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FormatException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    }
    return file.readAll();
}

QString strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // following call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so the named type matters: with auto, hasError
    // would be asked before anything was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw FormatException(QStringLiteral("Invalid UTF-8 in a Cantonese dictionary"));
    }
    return text;
}

// Accepts only a-z, 1-6 and spaces, with at least one character that is not a space. This is
// looser than isSyllable, which tests one syllable at a time.
bool isReading(const QString& value) {
    if (value.isEmpty()) {
        return false;
    }
    bool letterOrDigit = false;
    for (const QChar c : value) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('1') && c <= QLatin1Char('6'))) {
            letterOrDigit = true;
        } else if (c != QLatin1Char(' ')) {
            return false;
        }
    }
    return letterOrDigit;
}

bool isSyllable(const QString& syllable) {
    static const QRegularExpression form(QStringLiteral("\\A[a-z]+[1-6]\\z"));
    return form.match(syllable).hasMatch();
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

QString cantoneseNumber(const QString& digits) {
    const qsizetype length = digits.size();
    // Runs longer than four digits have no unit here, and a leading zero suggests a code, so both
    // are read digit by digit. A lone "0" goes on to the single-digit case.
    if (length > 4 || (length >= 2 && digits.front() == QLatin1Char('0'))) {
        return digitByDigit(digits);
    }
    const int value = digits.toInt();
    if (value < 10) {
        return QString(numerals[value]);
    }
    QString out;
    bool zeroPending = false;
    for (qsizetype i = 0; i < length; ++i) {
        const int digit = digits[i].unicode() - '0';
        if (digit == 0) {
            // A zero is only noted here and written before the next nonzero digit. So "1005" gives
            // one zero, "一千零五", and "100" gives none, "一百".
            zeroPending = !out.isEmpty();
            continue;
        }
        if (zeroPending) {
            out += numerals[0];
        }
        // The leading one is dropped in two-digit numbers only: "12" is "十二", but "110" is "一百一十".
        if (!(length == 2 && i == 0 && digit == 1)) {
            out += numerals[digit];
        }
        out += placeUnits[length - i - 1];
        zeroPending = false;
    }
    return out;
}

QHash<QString, QString> readCantoneseDictionary(const QString& path) {
    const QByteArray bytes = readWholeFile(path);
    if (bytes.size() < 16 || bytes.left(4) != "CJYP" || qFromLittleEndian<quint32>(bytes.constData() + 4) != 1) {
        throw FormatException(QStringLiteral("Cantonese dictionary header"));
    }
    const quint64 count = qFromLittleEndian<quint32>(bytes.constData() + 8);
    const quint64 stringBytes = qFromLittleEndian<quint32>(bytes.constData() + 12);
    // The file is a 16-byte header, 12 bytes per entry, then the string bytes, with nothing left
    // over. Two entries and 10 string bytes need 16 + 24 + 10 = 50. The counts are widened to 64
    // bits so that the sum cannot wrap.
    if (quint64(bytes.size()) != 16 + 12 * count + stringBytes) {
        throw FormatException(QStringLiteral("Cantonese dictionary size"));
    }
    const quint64 strings = 16 + 12 * count;
    // Offsets and lengths are in bytes, relative to the start of the string area. A range that
    // cuts a character in half is refused by strictUtf8.
    const auto slice = [&](quint64 offset, quint64 length) {
        if (offset + length > stringBytes) {
            throw std::out_of_range("Cantonese dictionary entry past the end of the file");
        }
        return strictUtf8(bytes.mid(qsizetype(strings + offset), qsizetype(length)));
    };
    QHash<QString, QString> entries;
    entries.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        // An entry holds the key's offset (4 bytes) and length (2), then the value's offset (4)
        // and length (2), all little-endian.
        const char* entry = bytes.constData() + 16 + 12 * i;
        const QString key = slice(qFromLittleEndian<quint32>(entry), qFromLittleEndian<quint16>(entry + 4));
        entries.insert(key, slice(qFromLittleEndian<quint32>(entry + 6), qFromLittleEndian<quint16>(entry + 10)));
    }
    return entries;
}

CantoneseText::CantoneseText(const QString& folder)
    : words_(readCantoneseDictionary(folder + QStringLiteral("/word.bin"))),
      characters_(readCantoneseDictionary(folder + QStringLiteral("/char.bin"))),
      tokenizer_(std::make_unique<sentencepiece::SentencePieceProcessor>()) {
    const QByteArray added = readWholeFile(folder + QStringLiteral("/added_tokens.json"));
    // The ordered variant keeps the file's order, which decides between competing matches in
    // encode; the default json type would sort the keys.
    const auto table = nlohmann::ordered_json::parse(added.constData(), added.constData() + added.size());
    if (!table.is_object()) {
        throw TypeError(QStringLiteral("added_tokens.json is not an object"));
    }
    for (const auto& [token, id] : table.items()) {
        if (!id.is_number_integer()) {
            throw TypeError(QStringLiteral("added_tokens.json: ") + QString::fromStdString(token) +
                            QStringLiteral(" is not an integer"));
        }
        addedTokens_.emplace_back(token, id.get<int>());
        addedTokenIds_.insert(QString::fromStdString(token), id.get<int>());
    }
    const QString model = folder + QStringLiteral("/tokenizer.model");
    if (const auto status = tokenizer_->Load(QFile::encodeName(model).toStdString()); !status.ok()) {
        throw FormatException(QStringLiteral("Cannot read ") + model + QStringLiteral(": ") +
                              QString::fromStdString(status.ToString()));
    }
}

// Defined here because the header only declares SentencePieceProcessor, and unique_ptr needs the
// full type to delete it.
CantoneseText::~CantoneseText() = default;

QString CantoneseText::tokenText(const QString& text) const {
    static const QRegularExpression digitRuns(QStringLiteral("[0-9]+"));
    QString spelled;
    qsizetype last = 0;
    for (auto it = digitRuns.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spelled += text.mid(last, match.capturedStart() - last) + cantoneseNumber(match.captured());
        last = match.capturedEnd();
    }
    spelled += text.mid(last);

    // Work on code points, so that a character outside the basic plane is one unit and is not
    // split into surrogates.
    const QList<uint> c = spelled.toUcs4();
    const auto piece = [&](qsizetype from, qsizetype length) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(c.constData() + from), length);
    };
    QStringList tokens;
    qsizetype i = 0;
    while (i < c.size()) {
        if (isAsciiLetter(c[i])) {
            qsizetype j = i + 1;
            while (j < c.size() && (isAsciiLetter(c[j]) || c[j] == U'\'' || c[j] == U'-')) {
                ++j;
            }
            tokens << piece(i, j - i);
            i = j;
            continue;
        }
        // Word lookups try at most 16 code points, longest first, down to a single one.
        const qsizetype most = std::min<qsizetype>(c.size() - i, 16);
        std::optional<QString> reading;
        qsizetype taken = 0;
        for (qsizetype n = most; n >= 1 && !reading; --n) {
            if (const auto hit = words_.constFind(piece(i, n)); hit != words_.constEnd()) {
                reading = *hit;
                taken = n;
            }
        }
        // The character dictionary is a fallback for positions where no word matched.
        if (!reading) {
            if (const auto hit = characters_.constFind(piece(i, 1)); hit != characters_.constEnd()) {
                reading = *hit;
                taken = 1;
            }
        }
        // With no usable reading, just one character passes through as its own token, even if a
        // longer word had matched; the search restarts at the next one.
        if (!reading || !isReading(*reading)) {
            tokens << piece(i, 1);
            i += 1;
            continue;
        }
        for (const QString& syllable : reading->split(QLatin1Char(' '))) {
            if (!isSyllable(syllable)) {
                tokens << syllable;
                continue;
            }
            QString base = syllable.chopped(1);
            const QChar tone = syllable.back();
            // "m" and "ng" are whole syllables without an initial, so they go out as rhymes.
            if (base != QLatin1String("m") && base != QLatin1String("ng")) {
                // An initial is split off only if the rest is a known rhyme token. "gwong2" tests
                // "gw" before "g" and, if <r-ong> is in the table, gives <o-gw> <r-ong> <t2>. If
                // no initial fits, the whole base becomes the rhyme: "aa3" gives <r-aa> <t3>.
                for (const QString& initial : jyutpingInitials) {
                    if (base.startsWith(initial) &&
                        addedTokenIds_.contains(QStringLiteral("<r-") + base.mid(initial.size()) + QLatin1Char('>'))) {
                        tokens << QStringLiteral("<o-") + initial + QLatin1Char('>');
                        base = base.mid(initial.size());
                        break;
                    }
                }
            }
            tokens << QStringLiteral("<r-") + base + QLatin1Char('>') << QStringLiteral("<t") + tone + QLatin1Char('>');
        }
        i += taken;
    }
    return tokens.join(QLatin1Char(' '));
}

std::vector<int> CantoneseText::encode(const QString& text) const {
    const std::string tokens = tokenText(text).toStdString();
    std::vector<int> ids;
    const auto pieces = [&](std::string_view plain) {
        if (plain.empty()) {
            return;
        }
        std::vector<int> encoded;
        if (const auto status = tokenizer_->Encode(plain, &encoded); !status.ok()) {
            throw FormatException(QString::fromStdString(status.ToString()));
        }
        ids.insert(ids.end(), encoded.begin(), encoded.end());
    };
    // At each position the first added token, in table order, that matches wins.
    std::size_t from = 0;
    // Text from `from` up to `at` is still to be encoded. Stepping by bytes is fine, as an added
    // token is valid UTF-8 and cannot match from the middle of a character.
    std::size_t at = 0;
    while (at < tokens.size()) {
        const auto match = std::find_if(addedTokens_.begin(), addedTokens_.end(), [&](const auto& entry) {
            // An empty token would match everywhere without moving `at`, and the loop would not
            // end.
            return !entry.first.empty() && tokens.compare(at, entry.first.size(), entry.first) == 0;
        });
        if (match == addedTokens_.end()) {
            ++at;
            continue;
        }
        // The plain text before the match is encoded first, to keep the ids in text order; it
        // includes the spaces between added tokens.
        pieces(std::string_view(tokens).substr(from, at - from));
        ids.push_back(match->second);
        at += match->first.size();
        from = at;
    }
    pieces(std::string_view(tokens).substr(from));
    return ids;
}

}  // namespace verdane
