// The one message that lists the problems of a setting-file read.
#include "settings/setting_file_problems.h"

#include "workpiece/shell_services.h"

// Builds the English and Japanese texts in one loop, so both list the same problems in the same
// order and are cut at the same point.
void ShowSettingFileProblems(const std::vector<SettingFileProblem>& problems,
                             const char* headingEnglish, const char* headingJapanese,
                             unsigned flags) {
    if (problems.empty()) return;
    std::string english = headingEnglish;
    std::string japanese = headingJapanese;
    int shown = 0;
    for (const SettingFileProblem& problem : problems) {
        // Compares the count before the increment: the first 20 problems see 0 to 19 and are
        // listed, a 21st sees 20 and becomes the "..." line, so exactly 20 end without it.
        if (shown++ == kMaxSettingProblemsShown) {
            english += "\n...";
            japanese += "\n...";
            break;
        }
        english += "\n" + problem.english;
        japanese += "\n" + problem.japanese;
    }
    ShowTopmostMessage(japanese.c_str(), english.c_str(), "VELMOR2000", flags);
}
