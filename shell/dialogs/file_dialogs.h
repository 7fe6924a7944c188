// The open and save file dialogs of the setting files, workpiece models, NC
// output and view image, and the NC program dialog: titles and filters by
// kind and language with the plug-ins' file types appended, the start
// folder the caller keeps, remembered filter choices, and the OK button's
// text during a load with a special purpose.
#pragma once

#include <string>

#include "platform/dialogs.h"

// Open kinds.
constexpr int kOpenToolFile = 0;
constexpr int kOpenControllerFile = 1;
constexpr int kOpenWorkpiece = 2; // also the merge model
constexpr int kOpenMachineFile = 4;
constexpr int kOpenReferenceModel = 5;
// Save kinds.
constexpr int kSaveWorkpieceFile = 1;
constexpr int kSaveNcOutput = 2;
constexpr int kSaveViewImage = 3;

// Filter indices of the last successful workpiece or merge-model open, of
// the last reference-model open and of the last save (for a workpiece save:
// 1 ZOZ, 2-4 STL, 5-6 VRML, 7 and up the saver plug-ins).
extern int gWorkpieceFileKind;
extern int gReferenceModelFileKind;
extern int gSaveFileKind;

// What the three dialogs keep between calls until the program ends.
struct FileDialogMemory {
    int openIndex[6] = {1, 1, 3, 0, 1, 3}; // by open kind (3 unused)
    int saveIndex[4] = {0, 1, 1, 1};       // by save kind (0 unused)
    int ncIndex = 0;
    std::string openCustomFilter; // what the user typed as a pattern, offered again
    std::string saveCustomFilter;
    std::string pendingName; // a save dialog's initial name handed to the hook
    int pendingFlag = 0;
};

extern FileDialogMemory gFileDialogMemory;

// Loads with a special purpose, set by their commands around the dialog; the
// axis-swing and reverse/press flags are those of the loads themselves.
struct FileDialogOperations {
    int referenceChoice = 0; // designating the reference model
    int merge = 0;           // the merge mode of the reference model
};

extern FileDialogOperations gFileDialogOperations;

// 1 when a file was confirmed (path and folder written), 0 on Cancel.
int OpenFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path);
int SaveFileDialog(WindowHandle owner, int kind, std::string& folder, std::string& path);
// patternAndPath: the name pattern on entry, the chosen path after OK.
int OpenNcFileDialog(WindowHandle owner, std::string& folder, std::string& patternAndPath);

// The requests the dialogs show, for the tests and the back ends.
FileDialogRequest BuildOpenFileRequest(WindowHandle owner, int kind, const std::string& folder);
FileDialogRequest BuildSaveFileRequest(WindowHandle owner, int kind, const std::string& folder,
                                       const std::string& path);
FileDialogRequest BuildNcFileRequest(WindowHandle owner, const std::string& folder,
                                     const std::string& pattern);

// The hook's work at the dialog's start: the OK button's text of the first
// special load under way, and a pending initial name into the name field.
void FileDialogHook(FileDialogRequest& request);

// ".ABC" gives "*.ABC", ".A;.B" "*.A;*.B", "ABC" "*ABC".
std::string ExtensionsToFilter(const std::string& suffixes);
// The first baseLength bytes of the base filter, then a pair (name, the
// suffixes' patterns) for each present slot, closed by the empty string.
std::string AppendPluginFilters(size_t baseLength, int count, const void* const handles[3],
                                const std::string names[3], const std::string suffixes[3],
                                const std::string& base);
// The bytes of a filter up to its last pattern, without that pattern's NUL
// and the closing empty string.
size_t FilterBaseLength(const std::string& filter);
// The folder of a path: the bytes before its last separator ("\" or "/");
// "/" for a file in the root, empty for a bare name.
void DirectoryPart(const std::string& path, std::string& folder);

void ResetFileDialogs();
