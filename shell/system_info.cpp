// System information: the operating-system description from uname and the
// distribution's name, the processor count and the main thread's processor,
// composition and themes (not present), the memory figures and the window
// count of the version dialog.
#include "shell/system_info.h"

#include "platform/system_info.h"
#include "platform/text_encoding.h"
#include "workpiece/shell_services.h"

// Answers the program's questions about its host from a mix of platform queries and fixed values,
// and keeps the results in globals. DescribeOs rebuilds gOsDescription from scratch;
// QueryDwmComposition later judges by the osCode stored there, so it needs DescribeOs to have run
// first. The theme functions share gThemeSupport.themeState, which records whether a load was
// already tried.
OsDescription gOsDescription;
DesktopFlags gDesktopFlags;
ThemeSupport gThemeSupport;
int gProcessBitness = 0;
int gRequestedIdealProcessor = -1;

namespace {

struct ReleaseName {
    int build;
    const char* name;
};

constexpr ReleaseName kWindows10Releases[] = {
    {10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"}, {16299, "1709"},
    {17134, "1803"}, {17763, "1809"}, {18363, "1909"}, {19041, "2004"}, {19042, "20H2"},
    {19043, "21H1"}, {19044, "21H2"}, {19045, "22H2"},
};
constexpr ReleaseName kWindows11Releases[] = {
    {21996, "PREV"}, {22000, "21H2"}, {22621, "22H2"}, {22631, "23H2"}};

// Only an exact build matches, with no rounding to a neighbour: in the Windows 11 table 22631
// gives " Ver 23H2", while 22632 gives " Build22632".
template <size_t N> void NameRelease(const ReleaseName (&table)[N], int build, std::string& text) {
    text.clear();
    if (build == 0) return;
    for (const ReleaseName& r : table) {
        if (r.build == build) {
            text = std::string(" Ver ") + r.name;
            return;
        }
    }
    text = " Build" + std::to_string(build);
}

} // namespace

int GetProcessBitness() {
    return int(sizeof(void*) * 8);
}

void DescribeOs(int* code, int* build, std::string* name) {
    OsDescription& os = gOsDescription;
    // The reset comes first because ReadUpdateKeySuffix writes updateLevel into this same global;
    // it also makes underWow64 0 for the query below.
    os = OsDescription{};
    ReadUpdateKeySuffix(&os.updateSuffix);
    os.osCode = QueryOsVersion(os.underWow64, &os.buildNumber);

    // The name: the distribution's and the kernel's release, as far as known.
    std::string text = ReadOsReleaseName(kOsReleasePath);
    KernelDescription kernel;
    if (QueryKernel(kernel)) {
        // The kernel's system name appears only when the distribution gave no name; otherwise its
        // release alone is appended.
        const std::string kernelText =
            text.empty() ? kernel.systemName + " " + kernel.release : kernel.release;
        text = text.empty() ? kernelText : text + " " + kernelText;
    }
    // Decoding can change the byte length, so the cut to 63 bytes comes after it.
    if (!IsValidUtf8(text)) text = DecodeSettingText(text);
    CutUtf8(text, kOsNameBuffer - 1);
    os.osName = text;

    if (code) *code = os.osCode;
    if (build) *build = os.buildNumber;
    if (name) *name = os.osName;
}

int QueryOsVersion(int underWow64, int* build) {
    (void)underWow64;
    if (build) *build = kOsBuildModern;
    return kOsCodeModern;
}

void ReadUpdateKeySuffix(std::string* suffix) {
    gOsDescription.updateLevel = 0;
    if (suffix) suffix->clear();
}

void NameWindows10Release(int build, std::string& text) {
    NameRelease(kWindows10Releases, build, text);
}

void NameWindows11Release(int build, std::string& text) {
    NameRelease(kWindows11Releases, build, text);
}

int CountProcessors() {
    return CountOnlineProcessors();
}

int SetMainThreadIdealProcessor() {
    const int g = gRequestedIdealProcessor;
    // Processors count from 0: with four of them, 0 to 3 pass and 4 is refused. The limit is
    // gProcessorCount, which CountProcessors does not set itself.
    if (g < 0 || gProcessorCount <= 1 || g >= gProcessorCount) return 0;
    return PinCurrentThreadToProcessor(g);
}

void QueryDwmComposition(int* vistaOrLater, int* compositionOn) {
    const int code = gOsDescription.osCode;
    // The fixed code 75 falls in the first range and gives 1; the 0 of an undescribed system gives
    // 0.
    const bool vista =
        (code >= 40 && code <= 99) || (code >= 140 && code <= 199) || (code >= 240 && code <= 299);
    gDesktopFlags.vistaOrLater = vista ? 1 : 0;
    gDesktopFlags.compositionOn = 0;
    if (vistaOrLater) *vistaOrLater = gDesktopFlags.vistaOrLater;
    if (compositionOn) *compositionOn = gDesktopFlags.compositionOn;
}

int LoadThemeLibrary() {
    return 0;
}

void FreeThemeLibrary() {
    // An untried state of -1 stays, so ApplyDialogTheme can still make its first attempt.
    if (gThemeSupport.themeState == 1) gThemeSupport.themeState = 0;
}

void ApplyDialogTheme(WindowHandle dialog) {
    (void)dialog;
    if (gThemeSupport.themeState == -1) gThemeSupport.themeState = LoadThemeLibrary();
}

void GetMemoryFigures(double figures[6]) {
    MemoryStatus m;
    QueryMemoryStatus(m);
    // This order fixes what each index of figures means to the caller.
    const uint64_t values[6] = {m.totalPhysical, m.availablePhysical, m.totalSwap,
                                m.availableSwap, m.totalVirtual,      m.availableVirtual};
    for (int i = 0; i < 6; ++i)
        figures[i] = double(values[i]) / 1024.0;
}

int WriteTopLevelWindows(WindowHandle ownWindow, int writeFlag) {
    (void)writeFlag;
    int count = 0;
    for (WindowHandle w : ListTopLevelWindows())
        if (w != ownWindow) ++count;
    return count;
}

// Puts osCode back to 0 and themeState to -1, so the system must be described again and the theme
// load is retried.
void ResetSystemInfo() {
    gOsDescription = OsDescription{};
    gDesktopFlags = DesktopFlags{};
    gThemeSupport = ThemeSupport{};
    gProcessBitness = 0;
    gRequestedIdealProcessor = -1;
}
