// The three file dialog wrappers. Each builds a request (title, filter,
// start folder, remembered filter, flags), hands it to the platform chooser
// and on OK writes the chosen path, its folder and the chosen filter back.
#include "shell/dialogs/file_dialogs.h"

#include <initializer_list>

#include "plugins/plugin_host.h"
#include "shell/system_info.h"
#include "workpiece/grid_transforms.h"
#include "workpiece/io/axis_swing.h"
#include "workpiece/shell_services.h"

// Turns a file kind and the current language into a chooser request, then turns the chooser's
// answer into the caller's path and folder and the remembered choices. Building a request is kept
// apart from running it, so a request can be examined without showing a dialog. gFileDialogMemory
// carries filter indices and typed patterns from one call to the next, and the special-load flags
// change the OK button through FileDialogHook. Filter strings are NUL-separated pairs whose order
// matters, because the answer names an entry by its position, counted from 1. On Cancel the
// caller's strings stay as they were.
int gWorkpieceFileKind = 1;
int gReferenceModelFileKind = 1;
int gSaveFileKind = 1;
FileDialogMemory gFileDialogMemory;
FileDialogOperations gFileDialogOperations;

namespace {

struct TextPair {
    const char* english;
    const char* japanese;
};

struct FilterPair {
    const char* label;
    const char* pattern;
};

const char* Chosen(const TextPair& text) {
    return gRunState.englishMode ? text.english : text.japanese;
}

// label\0pattern\0 ... \0
std::string MakeFilter(std::initializer_list<FilterPair> pairs) {
    // The text holds embedded NULs, so its length must come from size() and not from a C string
    // function. One pair A and *.A gives A, NUL, *.A, NUL, NUL: seven bytes, the last of which
    // closes the list.
    std::string filter;
    for (const FilterPair& p : pairs) {
        filter += p.label;
        filter.push_back('\0');
        filter += p.pattern;
        filter.push_back('\0');
    }
    filter.push_back('\0');
    return filter;
}

// Indexed by open kind. No open kind has the number 3; its blank entry keeps the machine and
// reference titles at 4 and 5.
const TextPair kOpenTitles[6] = {
    {"TTL", "工具設定ファイル"},     {"CTL", "コントローラ定義ファイル"},
    {"ZOZ", "被切削材定義ファイル"}, {"", ""},
    {"MTL", "機械定義ファイル"},     {"Basis Model", "基準形状ファイル"},
};

// Indexed by save kind. The kinds start at 1, so entry 0 only fills the place.
const TextPair kSaveTitles[4] = {
    {"", ""},
    {"Save Work", "形状データを保存"},
    {"Save NC-data", "NCデータを保存"},
    {"Save Image", "画像保存"},
};

constexpr TextPair kNcTitle = {"NC DATA FILE", "NCデータファイル"};
constexpr TextPair kUserSpecified = {"user specified files", "ユーザー指定"};

// Entry 3 is the combined pattern and also the start value of openIndex for both model kinds, so a
// first open lists ZOZ and STL files together. Plug-in entries follow from position 4.
std::string ModelFilter() {
    if (gRunState.englishMode)
        return MakeFilter({{"ZOZ(*.ZOZ)", "*.ZOZ"},
                           {"STL Format(*.STL)", "*.STL"},
                           {"MODEL(*.ZOZ;*.STL)", "*.ZOZ;*.STL"}});
    return MakeFilter({{"ZOZﾌｧｲﾙ(*.ZOZ)", "*.ZOZ"},
                       {"STLﾌｫｰﾏｯﾄ(*.STL)", "*.STL"},
                       {"形状ﾌｧｲﾙ(*.ZOZ;*.STL)", "*.ZOZ;*.STL"}});
}

std::string OpenFilter(int kind) {
    const bool english = gRunState.englishMode != 0;
    switch (kind) {
    case kOpenToolFile:
        return english ? MakeFilter({{"TTL(*.TTL)", "*.TTL"}})
                       : MakeFilter({{"工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL"}});
    case kOpenControllerFile:
        return english ? MakeFilter({{"CTL(*.CTL)", "*.CTL"}})
                       : MakeFilter({{"ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL"}});
    case kOpenMachineFile:
        return english ? MakeFilter({{"MTL(*.MTL)", "*.MTL"}})
                       : MakeFilter({{"機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL"}});
    default:
        return ModelFilter();
    }
}

std::string SaveFilter(int kind) {
    const bool english = gRunState.englishMode != 0;
    switch (kind) {
    case kSaveNcOutput:
        return english ? MakeFilter({{"NC-data File(*.NC)", "*.NC"}})
                       : MakeFilter({{"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC"}});
    case kSaveViewImage:
        return english ? MakeFilter({{"Image File(*.PNG)", "*.PNG"}})
                       : MakeFilter({{"画像ﾌｧｲﾙ(*.PNG)", "*.PNG"}});
    // Only the position tells the three STL variants apart, since they share the pattern *.STL;
    // the same holds for the two VRML entries. Both language lists must therefore keep the same
    // order. With six entries here, the first saver plug-in becomes index 7.
    default:
        if (english)
            return MakeFilter({{"ZOZ(*.ZOZ)", "*.ZOZ"},
                               {"STL Format/Text(*.STL)", "*.STL"},
                               {"STL Format/Binary/Intel(*.STL)", "*.STL"},
                               {"STL Format/Binary/Motolora系(*.STL)", "*.STL"},
                               {"VRML2.0/Facet(*.WRL)", "*.WRL"},
                               {"VRML2.0/Points(*.WRL)", "*.WRL"}});
        return MakeFilter({{"被切削材定義ﾌｧｲﾙ(*.ZOZ)", "*.ZOZ"},
                           {"STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "*.STL"},
                           {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)", "*.STL"},
                           {"STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)", "*.STL"},
                           {"VRML2.0/多面体出力(*.WRL)", "*.WRL"},
                           {"VRML2.0/格子点出力(*.WRL)", "*.WRL"}});
    }
}

std::string NcFixedFilter() {
    if (gRunState.englishMode) return MakeFilter({{"NC-File(*.NC)", "*.NC"}, {"All(*.*)", "*.*"}});
    return MakeFilter({{"NCファイル(*.NC)", "*.NC"}, {"すべてのﾌｧｲﾙ(*.*)", "*.*"}});
}

// The base filter with the entries of the slots that hold a library.
template <typename Slot>
std::string WithPluginEntries(const std::string& base, const Slot (&slots)[kPluginSlots],
                              int count) {
    const void* handles[kPluginSlots] = {};
    std::string names[kPluginSlots], suffixes[kPluginSlots];
    bool any = false;
    for (int i = 0; i < kPluginSlots; ++i) {
        handles[i] = slots[i].library;
        names[i] = slots[i].name;
        suffixes[i] = slots[i].suffix;
        // A slot counts only if it lies below count and has a library: with count 1, a library in
        // slot 1 is ignored. If no slot counts, the base goes back unchanged.
        any = any || (i < count && handles[i] != nullptr);
    }
    if (!any) return base;
    return AppendPluginFilters(FilterBaseLength(base), count, handles, names, suffixes, base);
}

// These are the four flags FileDialogHook tests for its button text. A new special load has to be
// added in both places, or its open dialog would run without the hook.
bool SpecialLoadUnderWay() {
    return gAxisSwing.flag == 1 || gReverseSettings.flag == 1 ||
           gFileDialogOperations.referenceChoice == 1 || gFileDialogOperations.merge == 1;
}

} // namespace

std::string ExtensionsToFilter(const std::string& suffixes) {
    // Without a semicolon the star goes in front whatever the text is, so an empty suffix gives a
    // lone star. With one, a star goes before each dot and the rest is copied, semicolons
    // included.
    if (suffixes.find(';') == std::string::npos) return "*" + suffixes;
    std::string out;
    for (char c : suffixes) {
        if (c == '.')
            out += "*.";
        else
            out.push_back(c);
    }
    return out;
}

std::string AppendPluginFilters(size_t baseLength, int count, const void* const handles[3],
                                const std::string names[3], const std::string suffixes[3],
                                const std::string& base) {
    // The cut base ends in a pattern without its NUL, so the loop puts a NUL before each name
    // instead of after each pattern. Base A, NUL, *.A with the slot name P and suffix .P becomes
    // A, NUL, *.A, NUL, P, NUL, *.P. The two NULs after the loop close the last pattern and the
    // list; with no present slot they just restore the base's ending.
    std::string out = base.substr(0, std::min(baseLength, base.size()));
    for (int i = 0; i < count && i < kPluginSlots; ++i) {
        if (handles[i] == nullptr) continue;
        out.push_back('\0');
        out += names[i];
        out.push_back('\0');
        out += ExtensionsToFilter(suffixes[i]);
    }
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

size_t FilterBaseLength(const std::string& filter) {
    // A list from MakeFilter ends in two NULs, so a seven-byte filter gives 5. The size test keeps
    // the unsigned subtraction from wrapping on a shorter string.
    return filter.size() >= 2 ? filter.size() - 2 : 0;
}

void DirectoryPart(const std::string& path, std::string& folder) {
    const size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) {
        folder.clear();
        return;
    }
    // A file in the root keeps the root, so that the next dialog starts there.
    folder = last == 0 && path[0] == '/' ? std::string("/") : path.substr(0, last);
}

void FileDialogHook(FileDialogRequest& request) {
    const bool english = gRunState.englishMode != 0;
    // The order of the tests is the order of precedence: with axis swing and merge both set, the
    // swing text wins. With no flag set, okText stays as it was.
    if (gAxisSwing.flag == 1)
        request.okText = english ? "&GO" : "これを振る";
    else if (gReverseSettings.flag == 1)
        request.okText = english ? "&Reverse" : "これを反転";
    else if (gFileDialogOperations.referenceChoice == 1)
        request.okText = english ? "&OK" : "これを基準に";
    else if (gFileDialogOperations.merge == 1)
        request.okText = english ? "&Merge" : "これをマージ";
    // The name is handed over once. Clearing the flag stops a later call from putting it into
    // another request.
    if (gFileDialogMemory.pendingFlag) {
        request.fileName = gFileDialogMemory.pendingName;
        gFileDialogMemory.pendingFlag = 0;
    }
}

FileDialogRequest BuildOpenFileRequest(WindowHandle owner, int kind, const std::string& folder) {
    FileDialogRequest request;
    // An unknown kind falls back to the workpiece dialog, which also keeps k within the six
    // entries of the title and index arrays.
    const int k = kind >= 0 && kind <= kOpenReferenceModel ? kind : kOpenWorkpiece;
    request.owner = owner;
    request.title = Chosen(kOpenTitles[k]);
    request.filter = OpenFilter(k);
    if (k == kOpenWorkpiece || k == kOpenReferenceModel)
        request.filter =
            WithPluginEntries(request.filter, gPluginTables.loader, gPluginTables.loaderCount);
    request.customFilter = gFileDialogMemory.openCustomFilter;
    request.folder = folder;
    request.filterIndex = gFileDialogMemory.openIndex[k];
    request.flags = kFileExplorer | kFileMustExist | kFileNoChangeDir | kFileHideReadOnly;
    // A plain open gets no hook and keeps the platform's own button text. In the Windows chooser a
    // hook switches resizing off unless it is asked for, so the two flags belong together.
    if (SpecialLoadUnderWay()) {
        request.flags |= kFileEnableHook | kFileEnableSizing;
        FileDialogHook(request);
    }
    return request;
}

int OpenFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path) {
    const FileDialogRequest request = BuildOpenFileRequest(owner, kind, folder);
    FileDialogResult result;
    const int ok = RunFileDialog(request, &result);
    // Stored before the answer is checked, so a typed pattern survives Cancel. An empty result
    // keeps the earlier one.
    gFileDialogMemory.openCustomFilter =
        result.customFilter.empty() ? gFileDialogMemory.openCustomFilter : result.customFilter;
    if (ok != 1) return 0;
    path = result.path;
    DirectoryPart(path, folder);
    // The setting-file kinds have a single filter entry, so their index is not recorded. The test
    // uses the caller's kind, not the corrected one: an unknown kind shows the workpiece dialog
    // but leaves the remembered index alone.
    if (kind == kOpenWorkpiece) {
        gWorkpieceFileKind = result.filterIndex;
        gFileDialogMemory.openIndex[kind] = result.filterIndex;
    } else if (kind == kOpenReferenceModel) {
        gReferenceModelFileKind = result.filterIndex;
        gFileDialogMemory.openIndex[kind] = result.filterIndex;
    }
    return 1;
}

FileDialogRequest BuildSaveFileRequest(WindowHandle owner, int kind, const std::string& folder,
                                       const std::string& path) {
    FileDialogRequest request;
    // Kinds outside 1 to 3 are treated as a workpiece save, which keeps k inside the four-entry
    // arrays.
    const int k = kind >= kSaveWorkpieceFile && kind <= kSaveViewImage ? kind : kSaveWorkpieceFile;
    request.owner = owner;
    request.save = 1;
    request.title = Chosen(kSaveTitles[k]);
    request.filter = SaveFilter(k);
    if (k == kSaveWorkpieceFile)
        request.filter =
            WithPluginEntries(request.filter, gPluginTables.saver, gPluginTables.saverCount);
    request.customFilter = gFileDialogMemory.saveCustomFilter;
    request.folder = folder;
    request.fileName = path;
    request.filterIndex = gFileDialogMemory.saveIndex[k];
    request.flags = kFileExplorer | kFileOverwritePrompt | kFileNoChangeDir | kFileHideReadOnly;
    // Older systems took no initial name with a dot: the hook puts it in.
    if (!gDesktopFlags.vistaOrLater && path.find('.') != std::string::npos) {
        // For PART.NC the name goes into the memory and the name field is emptied; the hook called
        // below then moves the name back and clears the flag. A dot in a folder name leads here
        // too, since the whole path is searched.
        gFileDialogMemory.pendingName = path;
        gFileDialogMemory.pendingFlag = 1;
        request.fileName.clear();
        request.flags |= kFileEnableHook;
        FileDialogHook(request);
    }
    return request;
}

int SaveFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path) {
    const FileDialogRequest request = BuildSaveFileRequest(owner, kind, folder, path);
    FileDialogResult result;
    const int ok = RunFileDialog(request, &result);
    // No pending name may outlast this dialog, or the hook of a later special-load open would put
    // it into that dialog's name field.
    gFileDialogMemory.pendingFlag = 0;
    gFileDialogMemory.saveCustomFilter =
        result.customFilter.empty() ? gFileDialogMemory.saveCustomFilter : result.customFilter;
    if (ok != 1) return 0;
    path = result.path;
    DirectoryPart(path, folder);
    // Set for NC and image saves as well, so a caller that needs the workpiece format has to read
    // it before another save replaces it.
    gSaveFileKind = result.filterIndex;
    // The caller's kind is checked before it serves as an index.
    if (kind >= kSaveWorkpieceFile && kind <= kSaveViewImage)
        gFileDialogMemory.saveIndex[kind] = result.filterIndex;
    return 1;
}

FileDialogRequest BuildNcFileRequest(WindowHandle owner, const std::string& folder,
                                     const std::string& pattern) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = Chosen(kNcTitle);
    const std::string label = Chosen(kUserSpecified);
    // The place of the user's pattern shifts the indices. Here it is entry 1, NC files are 2, all
    // files 3, and plug-ins start at 4. In the other branch it is the custom filter, NC files are
    // 1 and plug-ins start at 3.
    if (gDesktopFlags.vistaOrLater) {
        // The user's pattern is the first entry of the list itself.
        std::string filter = label + "(" + pattern + ")";
        filter.push_back('\0');
        filter += pattern;
        filter.push_back('\0');
        // NcFixedFilter brings the NUL that closes the whole list, so none is added after the
        // user's pair.
        filter += NcFixedFilter();
        request.filter = filter;
    } else {
        // In the Windows convention index 0 selects the custom filter, and ncIndex starts at 0, so
        // the user's pattern is offered first.
        request.customFilter = label;
        request.customFilter.push_back('\0');
        request.customFilter += pattern;
        request.customFilter.push_back('\0');
        request.filter = NcFixedFilter();
    }
    request.filter =
        WithPluginEntries(request.filter, gPluginTables.reader, gPluginTables.readerCount);
    request.folder = folder;
    request.filterIndex = gFileDialogMemory.ncIndex;
    request.flags = kFileMustExist | kFileNoChangeDir | kFileHideReadOnly;
    return request;
}

int OpenNcFileDialog(WindowHandle owner, std::string& folder, std::string& patternAndPath) {
    // The request takes the pattern before the same string receives the path. After Cancel the
    // pattern is still there for the next try. It comes from the caller each time, so no custom
    // filter is remembered here.
    const FileDialogRequest request = BuildNcFileRequest(owner, folder, patternAndPath);
    FileDialogResult result;
    if (RunFileDialog(request, &result) != 1) return 0;
    patternAndPath = result.path;
    DirectoryPart(patternAndPath, folder);
    gFileDialogMemory.ncIndex = result.filterIndex;
    return 1;
}

// Brings back the start values of the member initialisers, so the next model open offers the
// combined entry again. The special-load flags are cleared too, so a call during such a load would
// take away its button text.
void ResetFileDialogs() {
    gWorkpieceFileKind = 1;
    gReferenceModelFileKind = 1;
    gSaveFileKind = 1;
    gFileDialogMemory = FileDialogMemory{};
    gFileDialogOperations = FileDialogOperations{};
}
