// Problems found while a setting file is read ("file(line): ..."), in both
// languages; each reader shows all of one read in a single message.
#pragma once

#include <string>
#include <vector>

struct SettingFileProblem {
    int lineNumber = 0; // 0 when the problem belongs to no line
    std::string english;
    std::string japanese;
};

// At most this many problems are listed; more end the list with "...".
inline constexpr int kMaxSettingProblemsShown = 20;

// One message: the heading, then one line per problem. Nothing when empty.
void ShowSettingFileProblems(const std::vector<SettingFileProblem>& problems,
                             const char* headingEnglish, const char* headingJapanese,
                             unsigned flags);
