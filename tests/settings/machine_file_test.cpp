// The machine definition file reader: defaults, every keyword, a complete
// file with attachments, re-reads, and refused values with their messages.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/setting_file_watch.h"
#include "workpiece/shell_services.h"

namespace {

namespace fs = std::filesystem;

// Checks how ReadMachineFile turns a machine definition file into gMachineSettings. A test names a
// fixture file or writes its own text, Read stores the path in gSettingFilePaths and calls the
// reader, and the results are then found in three global places: the settings, the status and time
// in gSettingFileWatch, and the message log. Settings that a file does not name survive from one
// read to the next, so loops over independent cases reset the settings before each read.
std::string Fixture(const char* name) {
    return std::string(VELMOR_TEST_DATA) + "/settings/machine/" + name;
}

// Gives each test its own folder and fresh settings. The file paths and the file watch are put
// back afterwards too, because the reads change them.
class MachineFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetShellServices();
        ResetPluginHost();
        ResetMachineSettings();
        gSettingFileWatch = SettingFileWatch{};
        gRunState.englishMode = 1;
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array;
        // afterwards it holds the real folder name.
        char pattern[] = "/tmp/velmor_machine_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        ResetMachineSettings();
        ResetShellServices();
        gSettingFilePaths = SettingFilePaths{};
        gSettingFileWatch = SettingFileWatch{};
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Reads the given file as the machine file.
    void Read(const std::string& path) {
        // The reader takes no argument: it opens the path stored here, and the same path appears
        // in its messages.
        gSettingFilePaths.machineFile = path;
        ReadMachineFile();
    }
    // Writes the text into a file of the temporary folder and reads it.
    std::string ReadText(const std::string& text, const char* name = "test.mtl") {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before Read opens the file. Binary mode keeps line ends and Shift-JIS bytes as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        Read(path);
        // The path is returned for tests that look up the file's time or search for its name in a
        // message.
        return path;
    }
    static const std::vector<MessageBoxShown>& Shown() { return gMessageBoxLog.shown; }

    std::string folder_;
};

// Compares with written-out numbers, so a changed default in MachineSettings makes this fail.
// mountedAttachment 0 means that none is mounted.
void ExpectDefaults(const MachineSettings& m) {
    const MachineSettings d;
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
    EXPECT_EQ(m.tWordSplit, 0);
    EXPECT_EQ(m.toolChangeTime, 1.0f);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(m.rapidRate[a], 10000.0f) << a;
        EXPECT_EQ(m.rapidAcceleration[a], 0.1f) << a;
        EXPECT_EQ(m.maximumFeed[a], 10000.0f) << a;
        EXPECT_EQ(m.acceleration[a], 0.3f) << a;
    }
    EXPECT_EQ(m.attachmentCount, 0);
    EXPECT_EQ(m.mountedAttachment, 0);
    for (const AttachmentRecord& r : m.attachments)
        EXPECT_EQ(r.defined, 0);
}

TEST_F(MachineFileTest, EmptyFileKeepsTheDefaults) {
    Read(Fixture("empty.mtl"));
    // An empty file counts as read: the status is 1, not -1, and no message is shown.
    EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
    ExpectDefaults(gMachineSettings);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MachineFileTest, RecordsTheFilesLastWriteTime) {
    const std::string path = ReadText("RAPID(X) 20000\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The time is kept in nanoseconds: 5 seconds and 7 nanoseconds would give 5000000007. The
    // seconds are widened to 64 bits before the multiplication so that it cannot overflow a
    // smaller type.
    EXPECT_EQ(gSettingFileWatch.machineTime,
              int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec));
}

TEST_F(MachineFileTest, MissingFileKeepsValuesAndIsReportedOnce) {
    // Sets values that differ from the defaults, so that what a failed read resets can be told
    // from what it keeps.
    ReadText("ATC TYPE WAIT\nTOOL CHANGE TIME 6\nATTACHMENT 1 SQUARE 50,10\nINI ATTACHMENT 1\n");
    ASSERT_EQ(gMachineSettings.toolChangeType, kToolChangeWait);
    const std::string missing = folder_ + "/none.mtl";

    Read(missing);

    EXPECT_EQ(gSettingFileWatch.machineStatus, -1);
    // A failed read also clears the stored time, so the time of the file read before does not
    // remain.
    EXPECT_EQ(gSettingFileWatch.machineTime, 0);
    const MachineSettings& m = gMachineSettings;
    EXPECT_EQ(m.toolChangeType, kToolChangeDirect); // reset before the file is opened
    EXPECT_EQ(m.toolChangeTime, 6.0f);
    // The attachment list survives a failed open, whereas a file that opens starts the list anew,
    // as the re-read test below shows. The list may therefore be cleared only once the file is
    // known to be readable.
    EXPECT_EQ(m.attachmentCount, 1);
    EXPECT_EQ(m.mountedAttachment, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "The MTL-file is not found.\n" + missing);

    ResetMessageBoxes();
    // The language is chosen when the message is made, so the same missing file now gives the
    // Japanese text.
    gRunState.englishMode = 0;
    Read(missing);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "機械定義ファイルが見つかりません。\n" + missing);

    // A folder opens, but is no machine file.
    ResetMessageBoxes();
    gRunState.englishMode = 1;
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so a
    // successful open is not enough. The attachment count of 1 shows that the folder was refused
    // before the list was cleared.
    Read(folder_);
    EXPECT_EQ(gSettingFileWatch.machineStatus, -1);
    EXPECT_EQ(gMachineSettings.attachmentCount, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "The MTL-file is not found.\n" + folder_);
}

// One small machine file and the check to run on the settings after it has been read.
struct KeywordCase {
    const char* text;
    std::function<void(const MachineSettings&)> check;
};

TEST_F(MachineFileTest, EveryKeyword) {
    // Keywords match in upper or lower case, and a space or "=" may stand before the value. That
    // one character is skipped unseen, which is why RAPID(Z)12000 loses its 1 and gives 2000. An
    // unknown tool change word such as MAGAZINE gives DIRECT without a message, and a keyword
    // behind another word, as in the COMMENT line, is ignored.
    const KeywordCase cases[] = {
        {"NAME VMC-500\n", [](const MachineSettings& m) { EXPECT_EQ(m.name, "VMC-500"); }},
        {"NAME = HMC 2\n", [](const MachineSettings& m) { EXPECT_EQ(m.name, "HMC 2"); }},
        {"NAME\n", [](const MachineSettings& m) { EXPECT_EQ(m.name, ""); }},
        {"ATC TYPE DIRECT\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
             EXPECT_EQ(m.tWordSplit, 0);
         }},
        {"ATC TYPE = WAIT\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.toolChangeType, kToolChangeWait); }},
        {"ATC TYPE WAIT2\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.toolChangeType, kToolChangeWait2); }},
        {"atc type wait2\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.toolChangeType, kToolChangeWait2); }},
        {"ATC TYPE MAGAZINE\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.toolChangeType, kToolChangeDirect); }},
        {"ATC TYPE DIRECT T2,3\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
             // An accepted pair sets this to 4 whatever the numbers are; T4,2 and t3,0 give 4 as
             // well.
             EXPECT_EQ(m.tWordSplit, 4);
             EXPECT_EQ(m.tWordSplitFirst, 2);
             EXPECT_EQ(m.tWordSplitSecond, 3);
         }},
        {"TOOL CHANGE TIME 4.5\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.toolChangeTime, 4.5f); }},
        {"RAPID(X) 20000\n", [](const MachineSettings& m) { EXPECT_EQ(m.rapidRate[0], 20000.0f); }},
        {"rapid(x) 20000\n", [](const MachineSettings& m) { EXPECT_EQ(m.rapidRate[0], 20000.0f); }},
        {"RAPID(Y) 18000\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.rapidRate[1], 18000.0f);
             // The X rate keeps its default, which shows that a keyword with an axis changes that
             // axis alone.
             EXPECT_EQ(m.rapidRate[0], 10000.0f);
         }},
        {"RAPID(Z)=12000\n", [](const MachineSettings& m) { EXPECT_EQ(m.rapidRate[2], 12000.0f); }},
        // The number is read from one character behind the keyword.
        {"RAPID(Z)12000\n", [](const MachineSettings& m) { EXPECT_EQ(m.rapidRate[2], 2000.0f); }},
        {"RAPID ACCELERATION(X) 0.6\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.rapidAcceleration[0], 0.6f); }},
        {"RAPID ACCELERATION(Y) 0.5\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.rapidAcceleration[1], 0.5f); }},
        {"RAPID ACCELERATION(Z) 0.4\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.rapidAcceleration[2], 0.4f); }},
        {"MAXIMUM FEEDRATE(X) 6000\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.maximumFeed[0], 6000.0f);
             EXPECT_EQ(m.maximumFeed[1], 10000.0f);
         }},
        {"MAXIMUM FEEDRATE(Y) 7000\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.maximumFeed[1], 7000.0f); }},
        {"MAXIMUM FEEDRATE(Z) 2000\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.maximumFeed[2], 2000.0f); }},
        {"MAXIMUM FEEDRATE 5000\n",
         [](const MachineSettings& m) {
             // Without an axis in brackets the keyword sets all three axes.
             for (float f : m.maximumFeed)
                 EXPECT_EQ(f, 5000.0f);
         }},
        {"ACCELERATION(X) 0.25\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[0], 0.25f); }},
        {"ACCELERATION(Y) 0.2\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[1], 0.2f); }},
        {"ACCELERATION(Z) 0.15\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[2], 0.15f); }},
        {"MAXIMUM ACCELERATION(X) 0.45\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[0], 0.45f); }},
        {"MAXIMUM ACCELERATION(Y) 0.35\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[1], 0.35f); }},
        {"MAXIMUM ACCELERATION(Z) 0.05\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.acceleration[2], 0.05f); }},
        {"ATTACHMENT 4 SQUARE 60,20\nATTACHMENT 6 SQUARE 80,10\nINI ATTACHMENT 2\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.attachmentCount, 2);
             // INI ATTACHMENT gives a place in the list, counted from 1, and not an attachment
             // number. Place 2 is the second ATTACHMENT line, so the lookup at index 2 - 1 finds
             // number 6.
             EXPECT_EQ(m.mountedAttachment, 2);
             EXPECT_EQ(m.attachmentNumbers[m.mountedAttachment - 1], 6);
         }},
        {"ATTACHMENT 2 SQUARE 50,30,80,10\n",
         [](const MachineSettings& m) {
             ASSERT_EQ(m.attachmentCount, 1);
             EXPECT_EQ(m.attachmentNumbers[0], 2);
             // The records are indexed by attachment number, while attachmentNumbers is indexed by
             // order in the file. The numbers behind SQUARE are pairs of width and length, so
             // 50,30,80,10 makes two steps.
             const AttachmentRecord& r = m.attachments[2];
             EXPECT_EQ(r.defined, 1);
             EXPECT_EQ(r.shape, 0);
             ASSERT_EQ(r.stepCount, 2);
             EXPECT_EQ(r.stepWidths[0], 50.0f);
             EXPECT_EQ(r.stepLengths[0], 30.0f);
             EXPECT_EQ(r.stepWidths[1], 80.0f);
             EXPECT_EQ(r.stepLengths[1], 10.0f);
         }},
        {"ATTACHMENT 2 SQUARE 0,30\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.attachments[2].defined, 1);
             // A width of 0 ends the steps, here before the first one; the record still counts as
             // defined.
             EXPECT_EQ(m.attachments[2].stepCount, 0);
         }},
        {"attachment 9 square 10,1,20,2,30,3,40,4,50,5,60,6\n",
         [](const MachineSettings& m) {
             const AttachmentRecord& r = m.attachments[9];
             EXPECT_EQ(r.defined, 1);
             // Six pairs are given, but the count stops at kAttachmentStepLimit, so a long line
             // cannot write past the arrays.
             ASSERT_EQ(r.stepCount, kAttachmentStepLimit);
             EXPECT_EQ(r.stepWidths[4], 50.0f);
             EXPECT_EQ(r.stepLengths[4], 5.0f);
         }},
        {"ATTACHMENT 3\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.attachmentCount, 1);
             EXPECT_EQ(m.attachmentNumbers[0], 3);
             // The number is listed although no shape follows, so a listed attachment can lack a
             // defined record. Code that goes from the list to a record must check this flag.
             EXPECT_EQ(m.attachments[3].defined, 0);
         }},
        {"ATTACHMENT 3 ROUND 50,10\n",
         [](const MachineSettings& m) {
             EXPECT_EQ(m.attachmentCount, 1);
             // An unknown shape word has the same effect as no shape: listed, not defined and not
             // reported.
             EXPECT_EQ(m.attachments[3].defined, 0);
         }},
        {"COMMENT RAPID(X) 30000\n",
         [](const MachineSettings& m) { EXPECT_EQ(m.rapidRate[0], 10000.0f); }},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Needed for each case: the reader keeps values that a file does not name, so the rate
        // from one case would still be there in the next.
        ResetMachineSettings();
        ResetMessageBoxes();
        ReadText(c.text);
        EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
        c.check(gMachineSettings);
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(MachineFileTest, CompleteFileWithAttachments) {
    Read(Fixture("full.mtl"));
    const MachineSettings& m = gMachineSettings;
    EXPECT_EQ(m.name, "VMC-500 Vertical Centre");
    EXPECT_EQ(m.toolChangeType, kToolChangeWait);
    EXPECT_EQ(m.toolChangeTime, 3.5f);
    const float rapid[3] = {24000.0f, 22000.0f, 15000.0f};
    const float rapidAcceleration[3] = {0.5f, 0.45f, 0.35f};
    const float feed[3] = {8000.0f, 8000.0f, 5000.0f};
    const float acceleration[3] = {0.25f, 0.2f, 0.15f};
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(m.rapidRate[a], rapid[a]) << a;
        EXPECT_EQ(m.rapidAcceleration[a], rapidAcceleration[a]) << a;
        EXPECT_EQ(m.maximumFeed[a], feed[a]) << a;
        EXPECT_EQ(m.acceleration[a], acceleration[a]) << a;
    }
    ASSERT_EQ(m.attachmentCount, 3);
    EXPECT_EQ(m.attachmentNumbers[0], 0);
    EXPECT_EQ(m.attachmentNumbers[1], 5);
    EXPECT_EQ(m.attachmentNumbers[2], 7);
    EXPECT_EQ(m.mountedAttachment, 2);
    // Two lookups lead to the mounted record: place 2 is index 1 in the list, which holds number
    // 5, and the record is attachments[5].
    const AttachmentRecord& mounted = m.attachments[m.attachmentNumbers[m.mountedAttachment - 1]];
    EXPECT_EQ(mounted.defined, 1);
    ASSERT_EQ(mounted.stepCount, 3);
    const float widths[3] = {90.0f, 140.0f, 200.0f}, lengths[3] = {15.0f, 25.0f, 30.0f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mounted.stepWidths[k], widths[k]) << k;
        EXPECT_EQ(mounted.stepLengths[k], lengths[k]) << k;
    }
    // 0 is a valid attachment number, so it cannot be used to mean "none"; an empty mounting is
    // shown by mountedAttachment instead.
    EXPECT_EQ(m.attachments[0].stepCount, 1);
    EXPECT_EQ(m.attachments[7].defined, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MachineFileTest, CrLfLines) {
    // The carriage return before each line feed must not disturb the last number of a line or the
    // attachment that is mounted.
    Read(Fixture("crlf.mtl"));
    const MachineSettings& m = gMachineSettings;
    EXPECT_EQ(m.rapidRate[0], 21000.0f);
    EXPECT_EQ(m.rapidRate[1], 19000.0f);
    EXPECT_EQ(m.attachments[1].stepCount, 1);
    EXPECT_EQ(m.attachments[1].stepLengths[0], 20.0f);
    EXPECT_EQ(m.mountedAttachment, 1);
}

// The lines take effect in file order. MAXIMUM FEEDRATE 5000 after a Z line overwrites Z as well,
// while a Z line after it changes Z alone. In the last row Y and Z are not named and stay at
// 10000.
TEST_F(MachineFileTest, LaterLinesWinInKeywordOrder) {
    struct OrderCase {
        const char* text;
        float x, y, z;
    };
    const OrderCase cases[] = {
        {"MAXIMUM FEEDRATE 5000\nMAXIMUM FEEDRATE(Z) 2000\n", 5000.0f, 5000.0f, 2000.0f},
        {"MAXIMUM FEEDRATE(Z) 2000\nMAXIMUM FEEDRATE 5000\n", 5000.0f, 5000.0f, 5000.0f},
        {"MAXIMUM FEEDRATE(X) 100\nMAXIMUM FEEDRATE(X) 200\n", 200.0f, 10000.0f, 10000.0f},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.text);
        ResetMachineSettings();
        ReadText(c.text);
        EXPECT_EQ(gMachineSettings.maximumFeed[0], c.x);
        EXPECT_EQ(gMachineSettings.maximumFeed[1], c.y);
        EXPECT_EQ(gMachineSettings.maximumFeed[2], c.z);
    }
}

TEST_F(MachineFileTest, EleventhAttachmentLineEndsTheReading) {
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "ATTACHMENT " + std::to_string(i % 10) + " SQUARE 40,5\n";
    text += "RAPID(X) 30000\n";
    ReadText(text);
    EXPECT_EQ(gMachineSettings.attachmentCount, kAttachmentListLimit);
    EXPECT_EQ(gMachineSettings.attachmentNumbers[9], 9);
    // The rate stays at its default because the line behind the eleventh attachment is no longer
    // read.
    EXPECT_EQ(gMachineSettings.rapidRate[0], 10000.0f);
}

TEST_F(MachineFileTest, RereadKeepsUnnamedValuesButResetsTheToolChangeAndAttachments) {
    Read(Fixture("full.mtl"));
    // The second file names only one rate and one attachment; everything else seen below is either
    // left over from full.mtl or reset by the new read.
    ReadText("RAPID(X) 30000\nATTACHMENT 1\n");
    const MachineSettings& m = gMachineSettings;
    EXPECT_EQ(m.rapidRate[0], 30000.0f);
    EXPECT_EQ(m.rapidRate[1], 22000.0f);
    EXPECT_EQ(m.toolChangeTime, 3.5f);
    EXPECT_EQ(m.name, "VMC-500 Vertical Centre");
    // full.mtl had set WAIT. This file has no ATC TYPE line, and the type falls back to DIRECT
    // instead of staying.
    EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
    EXPECT_EQ(m.attachmentCount, 1);
    EXPECT_EQ(m.attachmentNumbers[0], 1);
    // full.mtl had mounted place 2. The list is built again from this file, so an old place could
    // point at the wrong attachment or past the end.
    EXPECT_EQ(m.mountedAttachment, 0);
    EXPECT_EQ(m.attachments[5].defined, 1); // records are kept
}

TEST_F(MachineFileTest, RefusedValuesKeepTheirDefaultsAndAreReportedWithTheirLines) {
    const std::string path = Fixture("bad.mtl");
    Read(path);
    const MachineSettings& m = gMachineSettings;
    // Refused values do not make the read fail: the status is 1, and the good lines around them
    // still count.
    EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
    EXPECT_EQ(m.name, "Bad values");
    EXPECT_EQ(m.rapidRate[0], 10000.0f);
    EXPECT_EQ(m.rapidRate[1], 18000.0f);
    EXPECT_EQ(m.rapidRate[2], 10000.0f);
    EXPECT_EQ(m.rapidAcceleration[1], 0.1f);
    EXPECT_EQ(m.acceleration[2], 0.3f);
    EXPECT_EQ(m.acceleration[0], 0.3f);
    EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
    EXPECT_EQ(m.tWordSplit, 0);
    // Only the attachment number in range is listed and used as an index.
    ASSERT_EQ(m.attachmentCount, 1);
    EXPECT_EQ(m.attachmentNumbers[0], 3);
    EXPECT_EQ(m.attachments[3].defined, 1);
    // INI ATTACHMENT 5 is refused because the list has just one entry, so nothing is mounted.
    EXPECT_EQ(m.mountedAttachment, 0);

    // All problems of one read are gathered into a single message box.
    ASSERT_EQ(Shown().size(), 1u);
    const std::string& text = Shown()[0].text;
    EXPECT_EQ(Shown()[0].caption, "VELMOR2000");
    // rfind with start position 0 can match only at the beginning, so this tests that the text
    // starts with the heading.
    EXPECT_EQ(text.rfind("The MTL-file has errors:", 0), 0u) << text;
    const char* reported[] = {
        "(2): RAPID(X) 0 ",
        "(4): RAPID(Z) 0 ",
        "(5): RAPID ACCELERATION(Y) -0.1 ",
        "(6): ACCELERATION(Z) 0 ",
        "(7): MAXIMUM ACCELERATION(X) inf ",
        "(8): ATC TYPE DIRECT T needs two numbers",
        "(9): ATTACHMENT number 12 ",
        "(10): ATTACHMENT number -1 ",
        "(11): ATTACHMENT number (none) ",
        "(13): INI ATTACHMENT 5 ",
    };
    for (const char* line : reported)
        EXPECT_NE(text.find(path + line), std::string::npos) << line;
    EXPECT_EQ(text.find("(3):"), std::string::npos);
    EXPECT_EQ(text.find("(12):"), std::string::npos);
}

// Times, rates and accelerations outside their ranges are refused with the
// file and line; the value before the line stays.
TEST_F(MachineFileTest, ValuesOutsideTheirRangesAreRefused) {
    // One line to read, the setting it aims at, and how many messages it causes. The field is a
    // plain function pointer, so its lambdas cannot capture anything.
    struct RangeCase {
        const char* line;
        float (*field)(const MachineSettings& m);
        float expected; // the value after the read
        int refused;
    };
    // The rows test the ends of the ranges: a tool change time of 0 or 3600 is taken and 3601
    // refused, and a feed of 1 is taken and 0.5 refused. -1e39 is too large for a float, yet it
    // too must be refused and not stored as an infinity.
    const RangeCase cases[] = {
        {"TOOL CHANGE TIME 1e38", [](const MachineSettings& m) { return m.toolChangeTime; }, 1.0f,
         1},
        {"TOOL CHANGE TIME -1e39", [](const MachineSettings& m) { return m.toolChangeTime; }, 1.0f,
         1},
        {"TOOL CHANGE TIME 3601", [](const MachineSettings& m) { return m.toolChangeTime; }, 1.0f,
         1},
        {"TOOL CHANGE TIME 0", [](const MachineSettings& m) { return m.toolChangeTime; }, 0.0f, 0},
        {"TOOL CHANGE TIME 3600", [](const MachineSettings& m) { return m.toolChangeTime; },
         3600.0f, 0},
        {"ACCELERATION(X) 1e-30", [](const MachineSettings& m) { return m.acceleration[0]; }, 0.3f,
         1},
        {"ACCELERATION(Y) 0.001", [](const MachineSettings& m) { return m.acceleration[1]; },
         0.001f, 0},
        {"MAXIMUM ACCELERATION(Z) 11", [](const MachineSettings& m) { return m.acceleration[2]; },
         0.3f, 1},
        {"RAPID ACCELERATION(X) -0.5",
         [](const MachineSettings& m) { return m.rapidAcceleration[0]; }, 0.1f, 1},
        {"RAPID(Y) 2e6", [](const MachineSettings& m) { return m.rapidRate[1]; }, 10000.0f, 1},
        {"RAPID(Z) 1000000", [](const MachineSettings& m) { return m.rapidRate[2]; }, 1000000.0f,
         0},
        {"MAXIMUM FEEDRATE 0", [](const MachineSettings& m) { return m.maximumFeed[1]; }, 10000.0f,
         1},
        {"MAXIMUM FEEDRATE(X) 0.5", [](const MachineSettings& m) { return m.maximumFeed[0]; },
         10000.0f, 1},
        {"MAXIMUM FEEDRATE(Z) 1", [](const MachineSettings& m) { return m.maximumFeed[2]; }, 1.0f,
         0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.line);
        ResetMachineSettings();
        ResetMessageBoxes();
        const std::string path = ReadText(std::string("NAME M\n") + c.line + "\n");
        EXPECT_EQ(c.field(gMachineSettings), c.expected);
        // Stops the test on a wrong count, since the lines below use the first message.
        ASSERT_EQ(int(Shown().size()), c.refused);
        if (c.refused) {
            // Cuts the line at its last space, which drops the value: "TOOL CHANGE TIME 1e38"
            // gives "TOOL CHANGE TIME".
            const std::string keyword(c.line, std::strrchr(c.line, ' '));
            EXPECT_NE(Shown()[0].text.find(path + "(2): " + keyword + " "), std::string::npos)
                << Shown()[0].text;
            EXPECT_NE(Shown()[0].text.find(" is not from "), std::string::npos);
        }
    }
}

TEST_F(MachineFileTest, TWordSplitNeedsTwoNumbersInRange) {
    struct SplitCase {
        const char* text;
        int split, first, second, problems;
    };
    // Both numbers must be present and in range, and 0 is allowed. One bad number drops the pair
    // as a whole: T2,12 leaves first at 0 and not at 2. Without a T, as in X2,2, the rest of the
    // line is ignored and no problem is reported.
    const SplitCase cases[] = {
        {"ATC TYPE DIRECT T4,2\n", 4, 4, 2, 0},  {"ATC TYPE DIRECT t3,0\n", 4, 3, 0, 0},
        {"ATC TYPE DIRECT T2,12\n", 0, 0, 0, 1}, {"ATC TYPE DIRECT T2,-1\n", 0, 0, 0, 1},
        {"ATC TYPE DIRECT T,2\n", 0, 0, 0, 1},   {"ATC TYPE DIRECT X2,2\n", 0, 0, 0, 0},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        ResetMachineSettings();
        ResetMessageBoxes();
        ReadText(c.text);
        // The tool change type is taken even when the split behind it is refused.
        EXPECT_EQ(gMachineSettings.toolChangeType, kToolChangeDirect);
        EXPECT_EQ(gMachineSettings.tWordSplit, c.split);
        EXPECT_EQ(gMachineSettings.tWordSplitFirst, c.first);
        EXPECT_EQ(gMachineSettings.tWordSplitSecond, c.second);
        EXPECT_EQ(int(Shown().size()), c.problems);
    }
}

TEST_F(MachineFileTest, LongLinesAreReadInPieces) {
    // A line of 1023 characters and more: the rest is a line of its own.
    ReadText(std::string(1023, '#') + "RAPID(X) 12345\n");
    EXPECT_EQ(gMachineSettings.rapidRate[0], 12345.0f);
    // Short lines and fixed columns near the line end read nothing past it.
    for (const char* text : {"RAPID(X)", "INI", "ATC TYPE", "ATTACHMENT 1", "NAME"}) {
        SCOPED_TRACE(text);
        ResetMachineSettings();
        ResetMessageBoxes();
        ReadText(text);
        EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
    }
}

TEST_F(MachineFileTest, NameIsDecodedAndCutToItsField) {
    struct NameCase {
        const char* label;
        std::string line;
        std::string expected;
    };
    const std::string kanji = "機"; // 3 bytes in UTF-8
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += kanji;
    // The Shift-JIS bytes come back as UTF-8, two bytes to a character. The limit counts UTF-8
    // bytes: 258 is 86 characters of 3 bytes, and an 87th would need 261. The cut falls between
    // characters, so the name stays valid UTF-8.
    const NameCase cases[] = {
        {"Shift-JIS bytes", "NAME \x8B\x40\x8A\x42\x82\x50\n", "機械１"},
        {"long ASCII name", "NAME " + std::string(300, 'a') + "\n",
         std::string(kMachineNameLimit, 'a')},
        {"long UTF-8 name is cut between characters", "NAME " + many + "\n", many.substr(0, 258)},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // No reset is needed here, since each case has a NAME line that replaces the name before
        // it.
        ReadText(c.line);
        EXPECT_EQ(gMachineSettings.name, c.expected);
    }
}

// Keeps the sample file in step with the reader: a value there that the reader refuses would show
// a message and fail this test.
TEST_F(MachineFileTest, SampleMachineFileReadsCleanly) {
    Read(std::string(VELMOR_TEST_DATA) + "/../../samples/sample.mtl");
    const MachineSettings& m = gMachineSettings;
    EXPECT_EQ(gSettingFileWatch.machineStatus, 1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(m.name, "VMC-640 Sample");
    EXPECT_EQ(m.toolChangeType, kToolChangeDirect);
    EXPECT_EQ(m.rapidRate[2], 30000.0f);
    EXPECT_EQ(m.acceleration[2], 0.25f);
    // With place 1 mounted, index 0 of the list is the mounted attachment, which the next line
    // relies on.
    ASSERT_EQ(m.mountedAttachment, 1);
    EXPECT_EQ(m.attachments[m.attachmentNumbers[0]].stepCount, 2);
}

} // namespace
