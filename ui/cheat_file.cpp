/*
 * Turns cheat codes into text and text back into codes. A file is written from CheatFileText
 * through CheatFileLine down to CheatCodeText. It is read by ParseCheatFile, which cuts the buffer
 * into lines and passes the likely ones to ParseCheatFileLine. Both that parser and
 * ParseTypedCheatCode draw their fields from one Tokens cursor, so the order of the Next calls is
 * the grammar. They fill a local CheatCode and copy it out as the last step, and no state is kept
 * between calls.
 */
#include "ui/cheat_file.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The character must have passed IsHexDigit: anything else falls through to the last line and
// gives a meaningless number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

bool AllHex(const std::string& token) {
    // Without this test an empty token would pass, since the loop would find nothing to object to.
    if (token.empty()) return false;
    for (char c : token)
        if (!IsHexDigit(c)) return false;
    return true;
}

// Only called on tokens that are all hexadecimal digits; keeps the low 32
// bits of longer ones.
uint32_t HexOf(const std::string& token) {
    // Each digit moves the value up four bits and the oldest bits drop off the top: "123456789"
    // ends as 0x23456789.
    uint32_t value = 0;
    for (char c : token) value = (value << 4) | uint32_t(HexValue(c));
    return value;
}

// Walks a line as strtok does: each token is taken after skipping the
// separators before it, and the separator that ends it is used up.
class Tokens {
  public:
    explicit Tokens(const std::string& text) : text_(text) {}

    // Runs of separators count as one, so "0123--01" gives the same tokens as "0123-01" and a
    // token is never empty. The separator set may differ from call to call. On false the caller's
    // token is left as it was.
    bool Next(const char* separators, std::string* token) {
        while (pos_ < text_.size() && IsIn(text_[pos_], separators)) pos_++;
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsIn(text_[pos_], separators)) pos_++;
        *token = text_.substr(start, pos_ - start);
        // This matters when the next call uses a smaller set. After "FF note" is read up to the
        // blank, a call that splits at tabs gets "note"; without the step it would get " note".
        if (pos_ < text_.size()) pos_++;
        return true;
    }

  private:
    static bool IsIn(char c, const char* set) {
        for (; *set; set++)
            if (*set == c) return true;
        return false;
    }
    // A reference, not a copy: the string has to outlive the cursor, so don't construct one from a
    // temporary.
    const std::string& text_;
    size_t pos_ = 0;
};

constexpr char kCodeSeparators[] = " -\t\r\n";

// "#F": two characters, the second a flags digit.
void ReadFlagToken(const std::string& token, uint8_t* flags) {
    // Any other shape, such as "#7" or "#12", leaves the flags at the default the caller has set,
    // though the token itself is used up.
    if (token.size() == 2 && token[1] >= '0' && token[1] <= '3') *flags = uint8_t(token[1] - '0');
}

// A character outside the range gives 0 instead of refusing the line.
uint8_t TypeDigit(char c) { return c >= '0' && c <= '3' ? uint8_t(c - '0') : 0; }
// The length digit 1-4 as the record's size (length - 1).
uint8_t SizeDigit(char c) { return c >= '1' && c <= '4' ? uint8_t(c - '1') : 0; }

// The format must take its arguments in exactly this order: three unsigned numbers, the int width
// for a "*", then the unsigned data.
std::string Printf(const char* format, unsigned a, unsigned b, unsigned c, int digits, unsigned d) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c, digits, d);
    return text;
}

std::string CommentForFile(const std::string& comment) {
    // Cutting comes first and the blanks replace characters one for one, so the result stays
    // within the limit.
    std::string out = comment.substr(0, kMaxCheatComment);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

std::string CheatCodeText(const CheatCode& code) {
    // The mask keeps the length in 1-4 whatever the size field holds. Size 1 means two bytes, so
    // the data is padded to four digits.
    const int length = (code.size & 3) + 1;
    return Printf("%04X-%01u%01u-%0*X", code.address, code.type, unsigned(length), 2 * length,
                  code.data);
}

std::string CheatFileLine(const CheatCode& code) {
    const std::string text = "#" + std::to_string(code.flags & 3) + " " + CheatCodeText(code);
    // With tab stops every eight columns the comments line up at column 24: one or two data bytes
    // make 13 or 15 characters and need two tabs, three or four bytes make 17 or 19 and need one.
    return text + (text.size() > 15 ? "\t" : "\t\t") + CommentForFile(code.comment) + "\r\n";
}

std::string CheatFileText(const std::string& gameBaseName, const std::vector<CheatCode>& codes) {
    std::string text = "; " + gameBaseName + "\r\n";
    for (const CheatCode& code : codes) text += CheatFileLine(code);
    return text;
}

const char* CheatLineErrorText(CheatLineError error) {
    switch (error) {
        case CheatLineError::kNone:
            return "";
        case CheatLineError::kNoAddress:
            return "the address is missing";
        case CheatLineError::kBadAddress:
            return "the address is not 4 hexadecimal digits (or 5 beginning with 0 or 1)";
        case CheatLineError::kNoTypeLength:
            return "the type and length are missing";
        case CheatLineError::kNoData:
            return "the value is missing";
        case CheatLineError::kBadData:
            return "the value is not 1 to 8 hexadecimal digits";
    }
    return "";
}

// For "#1 0123-01-FF" with a tab and "note" behind it, the tokens are "#1", "0123", "01", "FF" and
// "note": flags 1, address $0123, type 0, size 0, data 0xFF.
CheatLineError ParseCheatFileLine(const std::string& line, CheatCode* code) {
    Tokens tokens(line);
    CheatCode read;
    read.flags = kCheatEnabled;
    std::string token;
    // The "#" is a token character, so a line that begins with it always
    // has its flags token.
    if (!line.empty() && line[0] == '#' && tokens.Next(kCodeSeparators, &token))
        ReadFlagToken(token, &read.flags);
    std::string address;
    if (!tokens.Next(kCodeSeparators, &address)) return CheatLineError::kNoAddress;
    // The number of address digits alone decides which form the rest of the line is read in.
    const bool oldForm = address.size() == 5;
    if (!AllHex(address) || (address.size() != 4 && !oldForm) ||
        (oldForm && address[0] != '0' && address[0] != '1'))
        return CheatLineError::kBadAddress;
    std::string typeLength;
    if (!tokens.Next(kCodeSeparators, &typeLength)) return CheatLineError::kNoTypeLength;
    std::string data;
    if (!tokens.Next(kCodeSeparators, &data)) return CheatLineError::kNoData;
    // Eight digits are the most that 32 bits hold, so HexOf loses nothing here.
    if (!AllHex(data) || data.size() > 8) return CheatLineError::kBadData;

    if (oldForm) {
        // "10123" becomes $0123 + $6000 = $6123, while "00123" stays $0123. The sum is cut to 16
        // bits.
        const uint32_t offset = address[0] == '1' ? 0x6000 : 0;
        read.address = uint16_t(HexOf(address.substr(1)) + offset);
        read.type = kCheatAlways;
        // In the old form just the second character counts, as the length; the first is ignored
        // and the type is fixed.
        read.size = typeLength.size() >= 2 ? SizeDigit(typeLength[1]) : 0;
    } else {
        read.address = uint16_t(HexOf(address));
        // Two characters are type and length. With any other count the first character is taken as
        // the length, so "3" means three bytes; it exists because tokens are never empty.
        if (typeLength.size() == 2) {
            read.type = TypeDigit(typeLength[0]);
            read.size = SizeDigit(typeLength[1]);
        } else {
            read.type = kCheatAlways;
            read.size = SizeDigit(typeLength[0]);
        }
    }
    read.data = HexOf(data);
    // The comment runs to the next tab or line end; blanks and "-" are part
    // of it, except in the old form, where a "-" ends it too.
    std::string comment;
    if (tokens.Next(oldForm ? "-\t\r\n" : "\t\r\n", &comment)) read.comment = comment;
    // The min is needed because resize would pad a shorter comment with zero characters.
    read.comment.resize(std::min(read.comment.size(), kMaxCheatComment));
    *code = read;
    return CheatLineError::kNone;
}

CheatFileContents ParseCheatFile(const char* text, size_t size) {
    CheatFileContents contents;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < size) {
        // Skipped lines are counted too, so the numbers in the refusal message match those of a
        // text editor.
        lineNumber++;
        size_t end = pos;
        while (end < size && text[end] != '\n') end++;
        const bool lineEnd = end < size;
        std::string line(text + pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Stepping past the line feed is what moves the loop on; staying on it would find an empty
        // line there forever.
        pos = lineEnd ? end + 1 : end;
        // Read as a text file: the line end counts as one character.
        const size_t length = line.size() + (lineEnd ? 1 : 0);
        // "0123-1-FF" has nine characters: with a line end it counts as ten and is parsed, as the
        // last line without one it is skipped. The length test must come first, because it
        // guarantees that line[0] exists.
        if (length < 10 || line[0] == ';') continue;
        CheatCode code;
        const CheatLineError error = ParseCheatFileLine(line, &code);
        if (error == CheatLineError::kNone)
            contents.codes.push_back(code);
        else
            contents.refused.push_back({lineNumber, error});
    }
    return contents;
}

std::string RefusedLinesMessage(const std::vector<CheatFileLineRefused>& refused) {
    if (refused.empty()) return std::string();
    std::string message = refused.size() == 1 ? "A line of the cheat file was skipped:\n"
                                              : "Lines of the cheat file were skipped:\n";
    for (size_t i = 0; i < refused.size() && i < size_t(kRefusedLinesShown); i++) {
        message += "line " + std::to_string(refused[i].lineNumber) + ": " +
                   CheatLineErrorText(refused[i].error) + "\n";
    }
    // Ten refused lines give eight entries and then "and 2 more".
    if (refused.size() > size_t(kRefusedLinesShown))
        message += "and " + std::to_string(refused.size() - kRefusedLinesShown) + " more\n";
    return message;
}

// Looser than the file parser about the address and with no old form: "10123" is cut to $0123
// here, not moved to $6123. A lone type and length character is read as the type, with a length of
// one byte.
bool ParseTypedCheatCode(const std::string& text, const std::string& comment, CheatCode* code) {
    // Also makes sure that text[0] below exists.
    if (text.size() < kMinTypedCodeChars) return false;
    Tokens tokens(text);
    CheatCode read;
    read.flags = kCheatEnabled;
    std::string token;
    if (text[0] == '#' && tokens.Next(kCodeSeparators, &token)) ReadFlagToken(token, &read.flags);
    std::string address, typeLength, data;
    // The || operators run left to right, so the tokens land in address, type and length, data
    // order. Whatever follows the data is ignored, since the comment comes in separately.
    if (!tokens.Next(kCodeSeparators, &address) || !tokens.Next(kCodeSeparators, &typeLength) ||
        !tokens.Next(kCodeSeparators, &data))
        return false;
    if (!AllHex(address) || !AllHex(data) || data.size() > 8) return false;
    read.address = uint16_t(HexOf(address));
    read.type = TypeDigit(typeLength[0]);
    read.size = typeLength.size() >= 2 ? SizeDigit(typeLength[1]) : 0;
    read.data = HexOf(data);
    read.comment = comment.substr(0, kMaxCheatComment);
    *code = read;
    return true;
}

void ApplyCheatEdit(CheatCode* code, const std::string& dataText, int radix, int lengthRadio,
                    int typeRadio, const std::string& comment) {
    uint32_t value = ReadUnsigned32(dataText, radix == 10 ? 10 : 16);
    // With no length radio set, the size and all 32 bits of the value are kept.
    if (lengthRadio >= 1 && lengthRadio <= 4) {
        code->size = uint8_t(lengthRadio - 1);
        // Length 2 gives the mask 0xFFFF, and "-1" with length 1 is stored as 0xFF. Length 4 is
        // left out because shifting a 32-bit number by 32 is undefined.
        if (lengthRadio < 4) value &= (1u << (8 * lengthRadio)) - 1;
    }
    code->data = value;
    if (typeRadio >= 0 && typeRadio <= 3) code->type = uint8_t(typeRadio);
    code->comment = comment.substr(0, kMaxCheatComment);
}

std::string CheatEditDataText(const CheatCode& code, int radix) {
    char text[32];
    // Data 0xFFFFFFFF shows as "-1", which ReadUnsigned32 turns back into the same bits, so an
    // untouched field survives OK at length 4.
    if (radix == 10)
        std::snprintf(text, sizeof text, "%d", int32_t(code.data));
    else
        std::snprintf(text, sizeof text, "%0*X", 2 * ((code.size & 3) + 1), unsigned(code.data));
    return text;
}

uint32_t ReadUnsigned32(const std::string& text, int base) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. A bare "0x" therefore reads
    // as 0 and stops at the "x".
    if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') && IsHexDigit(text[i + 2]))
        i += 2;
    // The value is at most 0xFFFFFFFF before each step, so multiplying by 16 and adding a digit
    // can't overflow 64 bits, however long the text is.
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); i++) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && IsHexDigit(c))
            digit = HexValue(c);
        else
            break;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    // Comes before the sign is applied: "-4294967296" gives 0xFFFFFFFF, not its negation, 1.
    if (overflow) return 0xFFFFFFFFu;
    const uint32_t result = uint32_t(value);
    // Unsigned subtraction wraps, so "-5" becomes 0xFFFFFFFB.
    return negative ? uint32_t(0u - result) : result;
}
