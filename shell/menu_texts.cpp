// The English message file: its line and entry readers, the renaming of menu
// items by position and by command, and ApplyEnglishTexts, which walks the
// menu bar in order taking one entry per item, then the palette lines.
#include "shell/menu_texts.h"

#include <cstdio>

#include "platform/dynamic_library.h"
#include "platform/text_encoding.h"
#include "workpiece/shell_services.h"

namespace {

constexpr const char* kMessageFileName = "velmor.mes";
constexpr int kLineBuffer = 80;           // a line is read with 79 characters and the terminator
constexpr size_t kPaletteCaptionRoom = 8; // the caption's slot holds 8 bytes
constexpr size_t kPaletteWordBytes = 4;   // a button's word, before its mnemonic

const PaletteLabels kBuiltInPalette = {{
    "メニュー", "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)",
    "第２(&2)", "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)",
    " YZ (&9)", " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)",
}};

// The English tool-parameter labels by index; the others stay.
struct EnglishToolLabel {
    int index;
    const char* text;
};
constexpr EnglishToolLabel kEnglishToolLabels[] = {
    {0, "Dia "}, {1, "C-r "}, {2, "E-w "},  {3, "F-h "},  {4, "BotA"},  {5, "SidA"},
    {6, " H  "}, {7, "Len "}, {10, " Lu "}, {11, " Lt "}, {12, " Ds "}, {18, " Du "},
};

struct MessageFile {
    std::FILE* stream = nullptr;
    std::string entry; // the entry buffer: the last line or entry read
};

MessageFile gMessageFile;

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Renames the item found by position or command with the entry just read.
int RenameFound(MenuHandle menu, int item, uint32_t by) {
    ReadMenuEntry(gMessageFile.entry);
    MenuHandle holder = kNoMenu;
    int position = 0;
    if (!FindMenuItem(menu, item, by, &holder, &position)) return 0;
    MenuItem found;
    GetMenuItemAt(holder, position, &found);
    found.text = DecodeSettingText(gMessageFile.entry);
    return ModifyMenuItemRecord(holder, position, kMenuByPosition, found);
}

} // namespace

PaletteLabels gPaletteLabels = kBuiltInPalette;

int OpenMessageFile() {
    std::FILE* f = std::fopen(kMessageFileName, "r");
    const std::string folder = ExecutableFolder();
    if (!f && !folder.empty()) f = std::fopen((folder + kMessageFileName).c_str(), "r");
    if (!f) return 0;
    CloseMessageFile();
    gMessageFile.stream = f;
    gRunState.englishMode = 1;
    return 1;
}

int ReadMessageLine(std::string& buffer) {
    if (!gMessageFile.stream) return 0;
    char line[kLineBuffer];
    while (std::fgets(line, kLineBuffer, gMessageFile.stream)) {
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r') continue;
        buffer = line;
        return 1;
    }
    return 0;
}

int ReadMenuEntry(std::string& buffer) {
    std::string line;
    while (ReadMessageLine(line)) {
        std::string text = WithoutLineEnd(line);
        if (text.size() >= 2 && text[0] == '[' && text.back() == ']') {
            buffer = text.substr(1, text.size() - 2);
            return 1;
        }
        if (text.size() >= 2 && text[0] == ' ' && text[1] == ' ') {
            buffer = text.substr(2);
            return 3;
        }
        if (!text.empty() && text[0] == ' ') {
            buffer = text.substr(1);
            return 2;
        }
    }
    return 0;
}

int RenameMenuByPosition(MenuHandle menu, int position) {
    return RenameFound(menu, position, kMenuByPosition);
}

int RenameMenuByCommand(MenuHandle menu, int command) {
    if (command == 0) return 0;
    return RenameFound(menu, command, kMenuByCommand);
}

int ApplyEnglishTexts(MenuHandle menu) {
    if (!gRunState.englishMode) return 1;
    // 1. The bar's titles, each drop-down's items, and each submenu's title
    // and items, in order; separators take no entry.
    const int titles = GetMenuItemCountRecord(menu);
    for (int p = 0; p < titles; ++p) {
        RenameMenuByPosition(menu, p);
        const MenuHandle dropDown = GetSubMenuRecord(menu, p);
        const int count = GetMenuItemCountRecord(dropDown);
        for (int i = 0; i < count; ++i) {
            MenuItem item;
            GetMenuItemAt(dropDown, i, &item);
            if (item.flags & kMenuItemSeparator) continue;
            if (!(item.flags & kMenuItemPopup)) {
                RenameMenuByCommand(menu, item.commandId);
                continue;
            }
            RenameMenuByPosition(dropDown, i);
            const int inner = GetMenuItemCountRecord(item.popup);
            for (int k = 0; k < inner; ++k) {
                MenuItem sub;
                GetMenuItemAt(item.popup, k, &sub);
                if (!(sub.flags & kMenuItemSeparator)) RenameMenuByCommand(dropDown, sub.commandId);
            }
        }
    }
    // 2. The palette: the caption, then the first four bytes of each button's
    // word; the button keeps its mnemonic.
    std::string& line = gMessageFile.entry;
    ReadMessageLine(line);
    std::string caption = WithoutLineEnd(line);
    caption.resize(WholeCharacterPrefix(caption, kPaletteCaptionRoom, !IsValidUtf8(caption)));
    gPaletteLabels.texts[0] = DecodeSettingText(caption);
    for (int k = 1; k < kPaletteLabelCount; ++k) {
        ReadMessageLine(line);
        std::string word = WithoutLineEnd(line);
        word.resize(WholeCharacterPrefix(word, kPaletteWordBytes, !IsValidUtf8(word)));
        std::string& label = gPaletteLabels.texts[size_t(k)];
        const size_t mnemonic = label.find("(&");
        label = DecodeSettingText(word) +
                (mnemonic == std::string::npos ? std::string() : label.substr(mnemonic));
    }
    // 3. The tool-parameter labels.
    for (const EnglishToolLabel& e : kEnglishToolLabels)
        gToolParamLabels.texts[size_t(e.index)] = e.text;
    // 4.
    CloseMessageFile();
    return 1;
}

void CloseMessageFile() {
    if (gMessageFile.stream) std::fclose(gMessageFile.stream);
    gMessageFile.stream = nullptr;
}

void ResetMenuTexts() {
    CloseMessageFile();
    gMessageFile = MessageFile{};
    gPaletteLabels = kBuiltInPalette;
    ResetToolParamLabels();
}
