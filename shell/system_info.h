// The system the program runs on, as the rest of the program asks about it:
// an operating-system code, the build, a display name, the processors, the
// ideal processor of the main thread, desktop composition, themed dialogs,
// the memory figures and the count of top-level windows. On this platform
// the code and build are fixed to a modern system, so that every test of
// them takes its modern branch; the name comes from the system itself.
#pragma once

#include <string>

#include "platform/ui.h"

// The operating-system code and build the program reports: the newest client
// system the codes know, so that no old-system branch runs.
inline constexpr int kOsCodeModern = 75;
inline constexpr int kOsBuildModern = 22631;
inline constexpr size_t kOsNameBuffer = 64; // osName holds at most 63 bytes

struct OsDescription {
    int osCode = 0; // 0 not described yet
    int buildNumber = 0;
    std::string osName; // e.g. "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64"
    int underWow64 = 0; // always 0: the process runs natively
    int updateLevel = 0;
    std::string updateSuffix;
};

extern OsDescription gOsDescription;

struct DesktopFlags {
    int vistaOrLater = 0;
    int compositionOn = 0; // no desktop composition here
};

extern DesktopFlags gDesktopFlags;

// The visual-styles library: never present here (themeState becomes 0 at the
// first try and stays so).
struct ThemeSupport {
    int themeState = -1; // -1 not tried, 0 not available, 1 loaded
};

extern ThemeSupport gThemeSupport;

extern int gProcessBitness;          // GetProcessBitness's answer, set by the start-up
extern int gRequestedIdealProcessor; // the command line's option G; -1 none

// The width of a pointer in bits: 64 for this build.
int GetProcessBitness();
// Fills OsDescription and copies the code, build and name out (each may be nullptr).
void DescribeOs(int* code, int* build, std::string* name);
// The version query: the fixed modern code; build := the fixed modern build.
int QueryOsVersion(int underWow64, int* build);
// No update keys exist here: level 0 and an empty suffix.
void ReadUpdateKeySuffix(std::string* suffix);
// " Ver <release>" for a known build, "" for build 0, " Build<n>" otherwise.
void NameWindows10Release(int build, std::string& text);
void NameWindows11Release(int build, std::string& text);
int CountProcessors();
// Keeps the main thread on the processor that the option G named, when it
// lies below the processor count and there is more than one. 1 applied, 0 not.
int SetMainThreadIdealProcessor();
void QueryDwmComposition(int* vistaOrLater, int* compositionOn);
int LoadThemeLibrary();
void FreeThemeLibrary();
void ApplyDialogTheme(WindowHandle dialog);
// Kilobytes: total and available physical memory, paging file (swap) and
// virtual address space.
void GetMemoryFigures(double figures[6]);
// The number of top-level windows other than the own window; nothing is
// written (the list file is never written).
int WriteTopLevelWindows(WindowHandle ownWindow, int writeFlag);

void ResetSystemInfo();
