// Alarm texts of the interpreter errors, in both languages. The texts of 104,
// 105, 106 (message box), 107, 108 and 109 carry a number or a character of the
// error; 103 carries the controller's EOR character.
#include "nc/nc_error_texts.h"

#include <cstdio>

#include "nc/nc_records.h"
#include "settings/controller_settings.h"

// Builds the alarm sentence for an error code from values that live outside the call: the detail
// record here, the reader's main line counter and the controller's EOR character. They are read
// when the text is formatted, not when the error occurs, so the text must be fetched before the
// detail is reset or overwritten by another error. SetNcWordRangeError stores its code and word
// together; the column and character are only read here, so whoever reports those errors has to
// fill them first.
NcErrorDetail gNcErrorDetail;

namespace {

constexpr size_t kAlarmTextCapacity = 256; // texts are formatted into 256 bytes

// The refused character as shown: a byte that is no printable ASCII would
// break the UTF-8 of the message, so it shows as "?".
char ShownCharacter(char c) {
    // A byte such as 0x83 becomes 131 whether or not char is signed, and so fails the upper bound.
    // A space (0x20) passes, while DEL (0x7F) is replaced.
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7F) ? c : '?';
}

// The format must hold exactly one %d, since a single int is passed.
std::string Formatted(const char* format, int number) {
    char buffer[kAlarmTextCapacity];
    // snprintf ends the text within the buffer, so a longer one is cut at 255 bytes.
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer;
}

} // namespace

void SetNcWordRangeError(const std::string& word) {
    gNcErrorCode = kNcErrorWordRange;
    // Column and character keep their earlier values; the range text does not use them.
    gNcErrorDetail.word = word;
}

int FormatNcErrorText(int errorCode, int english, int forLog, std::string& text) {
    const int line = gNcReaderState.mainLine;
    const std::string eor(1, gControllerSettings.endOfRecord);
    char buffer[kAlarmTextCapacity];
    switch (errorCode) {
    case kNcErrorArcRadius:
        text = english ? "G02/G03 IJK Error - Invalid IJK Value."
                       : "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる";
        return 1;
    case kNcErrorZeroFeed:
        text = english ? "Zero Feedrate!" : "送り速度が0です!";
        return 1;
    case kNcErrorStartCode:
        if (forLog)
            text = english ? "Start Code(" + eor + ") is Not Found !"
                           : "開始コード(" + eor + ")が見つかりません!";
        else
            text = english ? "Start Code(" + eor + ") is not Fonud !"
                           : "開始コード(" + eor + ")が見つかりません!";
        return 1;
    case kNcErrorInvalidChar:
        // Both languages take the column first, then the character: column 5 and '#' give 5"#" -
        // Invalid Character!
        std::snprintf(buffer, sizeof buffer,
                      english ? "%d\"%c\" - Invalid Character!" : "%d文字目\"%c\" - 不正文字検出!",
                      gNcErrorDetail.column, ShownCharacter(gNcErrorDetail.character));
        text = buffer;
        return 1;
    case kNcErrorDoubleDecimal:
        text = Formatted(english ? "%dth - Double decimal points!" : "%d文字目 - 小数点重複!",
                         gNcErrorDetail.column);
        return 1;
    case kNcErrorOverOffset:
        // The log form leaves out the line number that the message box shows.
        if (forLog)
            text = english ? "Over Offset - Reverse Arc!" : "過剰オフセット - 円弧が反転!";
        else
            text = Formatted(english ? "Over Offset - Reverse Arc!(%dLine)"
                                     : "過剰オフセット - 円弧が反転!(%d行目)",
                             line);
        return 1;
    case kNcErrorOverOffsetAlarm:
        text = Formatted(
            english ? "Over Offset - Alarm(%dLine)" : "過剰オフセット - アラーム(%d行目)", line);
        return 1;
    case kNcErrorWordRange:
        std::snprintf(buffer, sizeof buffer,
                      english ? "%s - Number out of range!(%dLine)"
                              : "%s - 番号が範囲外です!(%d行目)",
                      gNcErrorDetail.word.c_str(), line);
        text = buffer;
        return 1;
    case kNcErrorOffsetQueueFull:
        text = Formatted(english ? "Too many blocks without plane motion in radius offset!(%dLine)"
                                 : "径補正中に平面移動のないブロックが多すぎます!(%d行目)",
                         line);
        return 1;
    default:
        // The caller's text stays untouched for an unknown code.
        return 0;
    }
}

void ResetNcErrorDetail() {
    gNcErrorDetail = NcErrorDetail{};
}
