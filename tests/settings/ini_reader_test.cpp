// ReadSettings: every key of a complete INI file, the defaults of an empty
// file and of no file, the value words, the Part's edge cases, and values
// that are refused with one message while the default stays.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ini_test_support.h"
#include "settings/colour_file.h"

using namespace ini_test;

namespace {

struct Value {
    const char* name;
    double actual;
    double expected;
};

struct Text {
    const char* name;
    std::string actual;
    std::string expected;
};

void ExpectValues(const std::vector<Value>& values, const char* context) {
    for (const Value& v : values)
        EXPECT_DOUBLE_EQ(v.actual, v.expected) << v.name << " " << context;
}

void ExpectTexts(const std::vector<Text>& texts, const char* context) {
    for (const Text& t : texts)
        EXPECT_EQ(t.actual, t.expected) << t.name << " " << context;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// The [Define] colour keys in the order the fixture numbers them, with the
// table entry each one fills.
struct ColourKeyEntry {
    const char* key;
    int entry;
};
const ColourKeyEntry kColourKeys[] = {
    {"WORK COLOR", kColourWork},
    {"PEN1 COLOR", 1},
    {"PEN2 COLOR", 2},
    {"PEN3 COLOR", 3},
    {"PEN4 COLOR", 4},
    {"PEN5 COLOR", 5},
    {"PEN6 COLOR", 6},
    {"PEN7 COLOR", 7},
    {"UP-CUT COLOR", kColourUpCut},
    {"DOWN-CUT COLOR", kColourDownCut},
    {"VERTICAL-CUT COLOR", kColourVerticalCut},
    {"PENKI COLOR", kColourPaint},
    {"TOOL-TOP COLOR", kColourToolTop},
    {"TOOL-SIDE COLOR", kColourToolSide},
    {"ARBOR COLOR", kColourArbor},
    {"ATTACHMENT COLOR", kColourAttachment},
    {"TOP-PATH COLOR", kColourTopPath},
    {"CONTROL-PATH COLOR", kColourControlPath},
    {"CUT-PATH COLOR", kColourCutPath},
    {"CONSTRUCTION COLOR", kColourConstruction},
    {"PLUS COLOR", kColourPlus},
    {"MINUS COLOR", kColourMinus},
    {"BACKGROUND", kColourBackground},
    {"WORK COLOR2", kColourWork2},
};

class IniReaderTest : public IniTest {};

void ExpectDefaults(const char* context) {
    const IniSettings& s = gIniSettings;
    const SettingFilePaths& p = gSettingFilePaths;
    const WorkpieceGrid& g = gWorkpieceGrid;
    const ViewState& v = gViewState;
    const RunState& r = gRunState;
    ExpectValues(
        {
            {"saveLevel", double(s.saveLevel), 1},
            {"stlFilter", double(s.stlFilter), 0},
            {"bottomFilter", double(s.bottomFilter), 0},
            {"stlCheck", double(s.stlCheck), 0},
            {"valueTypeInt", double(s.valueTypeInt), 0},
            {"keepUndo", double(g.keepUndo), 1},
            {"keepLineNumbers", double(g.keepLineNumbers), 1},
            {"boxMin.x", g.boxMin.x, 0},
            {"boxMin.z", g.boxMin.z, 0},
            {"boxMax.x", g.boxMax.x, 100},
            {"boxMax.y", g.boxMax.y, 100},
            {"boxMax.z", g.boxMax.z, 30},
            {"side X", double(s.initialSize2Side[0]), -1},
            {"side Y", double(s.initialSize2Side[1]), -1},
            {"side Z", double(s.initialSize2Side[2]), -1},
            {"size X", s.initialSize2[0][0], 100},
            {"size Y", s.initialSize2[1][0], 200},
            {"size Z", s.initialSize2[2][0], 50},
            {"basicModel", double(s.basicModel), 0},
            {"shareMode", double(g.shareMode), 0},
            {"syncDisplay", double(s.syncDisplay), 0},
            {"createModeLength", double(s.createModeLength), 0},
            {"namingModeLength", double(s.namingModeLength), 0},
            {"namingModeVerify", double(s.namingModeVerify), 1},
            {"machineType", double(s.machineType), 1},
            {"vValue", double(s.vValue), 0},
            {"optCut", double(s.optCut), 1},
            {"optAircut", double(s.optAircut), 1},
            {"cutData", double(s.cutData), 0},
            {"optNc", double(s.optNc), 2},
            {"escapeWidth", s.escapeWidth, 0.0},
            {"escapeHeight", s.escapeHeight, 3.0},
            {"peakFilter", double(s.peakFilter), 1},
            {"light z", v.lightVector[2], 1.0},
            {"light azimuth", v.lightAzimuth, 0.0},
            {"light elevation", v.lightElevation, 0.0},
            {"optimizeDrawing", double(s.optimizeDrawing), 2},
            {"optimizeDrawingState", double(s.optimizeDrawingState), 2},
            {"optimizeDots", s.optimizeDots, 3.0},
            {"meshMode", double(s.meshMode), 0},
            {"displayGuidance", double(s.displayGuidance), 2},
            {"targetAreaOn", double(v.targetAreaOn), 0},
            {"colourMode", double(gColourMode), 0},
            {"toolTopColourMode", double(gToolTopColourMode), 1},
            {"workMargin X", s.workMargin[0], 0.0},
            {"toolPosition z", gToolPosition.z, 0.0},
            {"newControlPoint", double(s.newControlPoint), 0},
            {"specifiedPoint z", s.specifiedPoint[2], 100.0},
            {"specifiedPointDefault z", s.specifiedPointDefault[2], 100.0},
            {"toolBasePoint", double(s.toolBasePoint), 0},
            {"minimumPitch", s.minimumPitch, 0.001},
            {"workPitch", s.workPitch, 1.0},
            {"workPitchSaved", s.workPitchSaved, 1.0},
            {"autoPitch", double(s.autoPitch), 0},
            {"movePitch", s.movePitch, 1.0},
            {"autoMovePitch", double(s.autoMovePitch), 0},
            {"weldingHeight", s.weldingHeight, 0.5f},
            {"paperDepth", s.paperDepth, 0.1f},
            {"heraWidth", s.heraWidth, 1.0f},
            {"grinderPen", double(s.grinderPen), 0},
            {"rapidCheckMode", double(r.rapidCheckMode), 1},
            {"holderCheckMode", double(r.holderCheckMode), 3},
            {"fluteLengthCheckMode", double(r.fluteLengthCheckMode), 0},
            {"chipCheckMode", double(r.chipCheckMode), 0},
            {"spindleCheckMode", double(r.spindleCheckMode), 0},
            {"pauseCheckActive", double(s.pauseCheckActive), 0},
            {"lengthType", double(s.lengthType), 1},
            {"rapidFeedrate", s.rapidFeedrate, 999999999.0},
            {"toolClearanceMode", double(s.toolClearanceMode), 0},
            {"pathStart", double(s.pathStart), 0},
            {"pathResult", double(s.pathResult), 1},
            {"toolDisplay", double(s.toolDisplay), 1},
            {"boundaryBox", double(s.boundaryBox), 1},
            {"basicAxis", double(s.basicAxis), 1},
            {"progressBar", double(s.progressBar), 1},
            {"sound", double(s.sound), 0},
            {"cutBands", double(s.cutBands), 0},
            {"cutWorkers", double(s.cutWorkers), 0},
            {"offsetBands", double(s.offsetBands), 0},
            {"offsetValue", s.offsetValue, 5.0},
            {"stopKey", double(s.stopKey), 0x11},
            {"escapeKey", double(s.escapeKey), 0x1B},
            {"perspective", double(v.perspective), 1},
            {"differenceArea", double(s.differenceArea), 1},
            {"differenceMargin", s.differenceMargin, 0.01},
            {"differencePenColouring", double(s.differencePenColouring), 0},
            {"differenceKeepSameColour", double(s.differenceKeepSameColour), 1},
            {"imeVersionOld", double(s.imeVersionOld), 0},
            {"execMacroNo", double(s.execMacroNo), -1},
            {"azimuthInput", v.azimuthInput, 315.0},
            {"homeElevation", v.homeElevation, 45.0},
            {"expandRate", s.expandRate, 5.0},
            {"maxMagazine", double(gMaxMagazine), 200},
            {"tool table size", double(gToolTable.tools.size()), 201},
            {"thinCount", double(s.thinCount), 5},
            {"thinXEdge", double(s.thinXEdge), 1},
            {"moveSwitch", double(s.moveSwitch), 0},
            {"saveDisplay", double(s.saveDisplay), 0},
            {"saveLineColour", double(s.saveLineColour), 0},
            {"windowX", double(s.windowX), -1},
            {"windowWide", double(s.windowWide), -1},
            {"windowShow", double(s.windowShow), 1},
            {"viewT", double(s.viewT), 0},
            {"syncMode", double(r.syncMode), 0},
            {"syncTotal", double(r.syncTotal), 0},
            {"syncIndex", double(r.syncIndex), 0},
        },
        context);
    ExpectTexts(
        {
            {"toolFolder", p.toolFolder, p.startDirectory},
            {"controllerFolder", p.controllerFolder, p.startDirectory},
            {"workpieceFolder", p.workpieceFolder, p.startDirectory},
            {"workpieceDialogFolder", p.workpieceDialogFolder, p.startDirectory},
            {"ncFolder", p.ncFolder, p.startDirectory},
            {"shareName", g.shareName, "DURUZEDIZ"},
            {"targetLogDir", s.targetLogDir, ""},
            {"verifySuffix", s.verifySuffix, "txt"},
            {"cutDataSuffixBin", s.cutDataSuffixBin, "BIN"},
            {"optNcSuffix", s.optNcSuffix, "ONC"},
            {"progressName", s.progressName, ""},
            {"referenceModel", gReferenceModelPath, ""},
            {"toolFile", p.toolFile, p.programFolder + "atc.ttl"},
            {"controllerFile", p.controllerFile, p.programFolder + "velmor.ctl"},
            {"machineFile", p.machineFile, p.programFolder + "velmor.mtl"},
            {"execProgram", s.execProgram, "notepad"},
            {"execOption", s.execOption, "%1"},
            {"execMacroName", s.execMacroName, "DEVEZADUVO.MAC"},
            {"execIniEditor", s.execIniEditor, "notepad"},
            {"execSelfOption", s.execSelfOption, "/X2 RIRER!.NC"},
            {"syncShareName", s.syncShareName, "ZIZIDEZORA"},
        },
        context);
    const ColourTable defaults;
    for (int i = 0; i < kColourTableSize; ++i)
        EXPECT_EQ(gColourTable.colours[i], defaults.colours[i]) << "colour " << i << " " << context;
    EXPECT_TRUE(ShownTexts().empty()) << context;
}

TEST_F(IniReaderTest, EmptyFileGivesEveryDefault) {
    ReadIni(ReadFile(DataPath("ini/empty.ini")));
    EXPECT_EQ(gSettingFilePaths.startDirectory, dir_ + "/");
    EXPECT_EQ(gSettingFilePaths.iniFile, dir_ + "/velmor.ini");
    ExpectDefaults("(empty file)");
}

TEST_F(IniReaderTest, NoFileAnywhereGivesEveryDefaultAndTheProgramFolderCopy) {
    gSettingFilePaths.iniName = "velmor_no_such_settings.ini";
    ReadSettings();
    EXPECT_EQ(gSettingFilePaths.iniFile,
              gSettingFilePaths.programFolder + "velmor_no_such_settings.ini");
    EXPECT_FALSE(gSettingFilePaths.programFolder.empty());
    EXPECT_EQ(gSettingFilePaths.programFolder.back(), '/');
    ExpectDefaults("(no file)");
}

TEST_F(IniReaderTest, CompleteFileSetsEveryKeyWithLfAndCrLf) {
    for (const char* fixture : {"ini/complete.ini", "ini/complete_crlf.ini"}) {
        ResetEverything();
        // The data files the [Table] and [DMFdata] names resolve to.
        for (const char* folder : {"tools", "controllers", "machines", "work"})
            ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0) << folder;
        WriteFile(Path("tools/mill.ttl"), "");
        WriteFile(Path("controllers/fanuc.ctl"), "");
        WriteFile(Path("machines/vmc.mtl"), "");
        WriteFile(Path("work/part.zoz"), "");
        ReadIni(ReadFile(DataPath(fixture)));

        const IniSettings& s = gIniSettings;
        const SettingFilePaths& p = gSettingFilePaths;
        const WorkpieceGrid& g = gWorkpieceGrid;
        const ViewState& v = gViewState;
        const RunState& r = gRunState;
        ExpectValues(
            {
                {"saveLevel", double(s.saveLevel), 3},
                {"keepUndo", double(g.keepUndo), 0},
                {"keepLineNumbers", double(g.keepLineNumbers), 0},
                {"stlFilter", double(s.stlFilter), 1},
                {"bottomFilter", double(s.bottomFilter), 2},
                {"stlCheck", double(s.stlCheck), 1},
                {"valueTypeInt", double(s.valueTypeInt), 1},
                {"boxMin.x", g.boxMin.x, 10},
                {"boxMin.y", g.boxMin.y, 20},
                {"boxMin.z", g.boxMin.z, -30},
                {"boxMax.x", g.boxMax.x, 110},
                {"boxMax.y", g.boxMax.y, 70.5},
                {"boxMax.z", g.boxMax.z, 0},
                {"side X", double(s.initialSize2Side[0]), 1},
                {"side Y", double(s.initialSize2Side[1]), 0},
                {"side Z", double(s.initialSize2Side[2]), 1},
                {"X size", s.initialSize2[0][0], 120},
                {"X margin 2", s.initialSize2[0][2], 2},
                {"Y margin 1", s.initialSize2[1][1], 3},
                {"Z size", s.initialSize2[2][0], 40},
                {"Z margin 2", s.initialSize2[2][2], 6},
                {"basicModel", double(s.basicModel), 1},
                {"shareMode", double(g.shareMode), 1},
                {"syncDisplay", double(s.syncDisplay), 25},
                {"createModeLength", double(s.createModeLength), 1},
                {"createModeVerify", double(s.createModeVerify), 1},
                {"namingModeLength", double(s.namingModeLength), 2},
                {"namingModeVerify", double(s.namingModeVerify), 2},
                {"machineType", double(s.machineType), 2},
                {"vValue", double(s.vValue), 1},
                {"optCut", double(s.optCut), 2},
                {"optAircut", double(s.optAircut), 2},
                {"cutData", double(s.cutData), 4},
                {"cutDataNameMode", double(s.cutDataNameMode), 1},
                {"optNcNameMode", double(s.optNcNameMode), 1},
                {"optNc", double(s.optNc), 1},
                {"escapeWidth", s.escapeWidth, 1.5},
                {"escapeHeight", s.escapeHeight, 7.25},
                {"peakFilter", double(s.peakFilter), 0},
                {"light x", v.lightVector[0], 0.0},
                {"light y", v.lightVector[1], -std::sqrt(0.5)},
                {"light z", v.lightVector[2], std::sqrt(0.5)},
                {"light azimuth", v.lightAzimuth, 270.0},
                {"light elevation", v.lightElevation, 45.0},
                {"optimizeDrawing", double(s.optimizeDrawing), 1},
                {"optimizeDrawingState", double(s.optimizeDrawingState), 1},
                {"optimizeDots", s.optimizeDots, 2.5},
                {"meshMode", double(s.meshMode), 1},
                {"displayGuidance", double(s.displayGuidance), 1},
                {"targetAreaOn", double(v.targetAreaOn), 1},
                {"target x0", v.targetArea[0], -10},
                {"target z0", v.targetArea[2], -30},
                {"target x1", v.targetArea[3], 110},
                {"target z1", v.targetArea[5], 40},
                {"colourMode", double(gColourMode), 1},
                {"toolTopColourMode", double(gToolTopColourMode), 0},
                {"workMargin X", s.workMargin[0], 2},
                {"workMargin Z", s.workMargin[2], 4},
                {"toolPosition x", gToolPosition.x, 1.5},
                {"toolPosition z", gToolPosition.z, 50},
                {"newControlPointDefault", double(s.newControlPointDefault), 1},
                {"newControlPoint", double(s.newControlPoint), 2},
                {"specifiedPointDefault y", s.specifiedPointDefault[1], 2},
                {"specifiedPoint z", s.specifiedPoint[2], 6},
                {"toolBasePoint", double(s.toolBasePoint), 4},
                {"minimumPitch", s.minimumPitch, 0.05},
                {"workPitch", s.workPitch, 0.2},
                {"workPitchSaved", s.workPitchSaved, 0.2},
                {"autoPitch", double(s.autoPitch), 0},
                {"autoMovePitch", double(s.autoMovePitch), 1},
                {"movePitchFactor", s.movePitchFactor, 0.5},
                {"movePitch", s.movePitch, 0.1},
                {"weldingHeight", s.weldingHeight, 0.75},
                {"weldingWidth", s.weldingWidth, 6},
                {"grinderDepth", s.grinderDepth, 1.25},
                {"grinderWidth", s.grinderWidth, 3.5},
                {"paperDepth", s.paperDepth, 0.25},
                {"paperWidth", s.paperWidth, 1.5},
                {"brushWidth", s.brushWidth, 2},
                {"heraWidth", s.heraWidth, 2.5},
                {"weldingPen", double(s.weldingPen), 3},
                {"grinderPen", double(s.grinderPen), 8},
                {"paperPen", double(s.paperPen), 5},
                {"rapidCheckMode", double(r.rapidCheckMode), 2},
                {"holderCheckMode", double(r.holderCheckMode), 1},
                {"lengthType", double(s.lengthType), 3},
                {"fluteLengthCheckMode", double(r.fluteLengthCheckMode), 3},
                {"chipCheckMode", double(r.chipCheckMode), 1},
                {"spindleCheckMode", double(r.spindleCheckMode), 2},
                {"spindleRangeGiven", double(s.spindleRangeGiven), 1},
                {"spindleMin", s.spindleMin, 100},
                {"spindleMax", s.spindleMax, 8000},
                {"pauseCheckActive", double(s.pauseCheckActive), 1},
                {"rapidFeedrate", s.rapidFeedrate, 20000},
                {"toolClearanceMode", double(s.toolClearanceMode), 2},
                {"toolClearance", s.toolClearance, 0.5},
                {"arborClearanceMode", double(s.arborClearanceMode), 1},
                {"pathStart", double(s.pathStart), 1},
                {"pathResult", double(s.pathResult), 0},
                {"toolDisplay", double(s.toolDisplay), 0},
                {"constructionPoint", double(s.constructionPoint), 1},
                {"boundaryBox", double(s.boundaryBox), 0},
                {"basicAxis", double(s.basicAxis), 0},
                {"progressBar", double(s.progressBar), 0},
                {"updateMode", double(s.updateMode), 1},
                {"sound", double(s.sound), 1},
                {"ignoreG00", double(s.ignoreG00), 1},
                {"differenceMode", double(s.differenceMode), 1},
                {"cutBands", double(s.cutBands), 4},
                {"cutWorkers", double(s.cutWorkers), 3},
                {"offsetBands", double(s.offsetBands), 2},
                {"offsetWorkers", double(s.offsetWorkers), 1},
                {"volumeUnitM3", double(s.volumeUnitM3), 1},
                {"offsetValue", s.offsetValue, -2.5},
                {"stopKey", double(s.stopKey), 0x20},
                {"escapeKey", double(s.escapeKey), 0x03},
                {"perspective", double(v.perspective), 0},
                {"discolorationMode", double(s.discolorationMode), 1},
                {"discolorationUpperLevel", s.discolorationUpperLevel, 12.5},
                {"discolorationLowerLevel", s.discolorationLowerLevel, -3.5},
                {"differenceArea", double(s.differenceArea), -1},
                {"differenceMargin", s.differenceMargin, 0.05},
                {"differenceDirection", double(s.differenceDirection), 1},
                {"differencePenColouring", double(s.differencePenColouring), 1},
                {"differencePen", double(s.differencePen), 5},
                {"differenceKeepSameColour", double(s.differenceKeepSameColour), 0},
                {"differenceOffset", s.differenceOffset, 0.25},
                {"imeVersionOld", double(s.imeVersionOld), 1},
                {"execMacroNo", double(s.execMacroNo), 16},
                {"selectOpen", double(s.selectOpen), 1},
                {"closeEnd", double(s.closeEnd), 1},
                {"azimuthInput", v.azimuthInput, 300},
                {"homeAzimuth", v.homeAzimuth, 300},
                {"elevationInput", v.elevationInput, 30},
                {"homeElevation", v.homeElevation, 30},
                {"expandRate", s.expandRate, 2.5},
                {"maxMagazine", double(gMaxMagazine), 50},
                {"tool table size", double(gToolTable.tools.size()), 51},
                {"thinCount", double(s.thinCount), 3},
                {"thinXEdge", double(s.thinXEdge), 0},
                {"thinYEdge", double(s.thinYEdge), 0},
                {"moveSwitch", double(s.moveSwitch), 1},
                {"wheelZoomReverse", double(s.wheelZoomReverse), 1},
                {"saveDisplay", double(s.saveDisplay), 1},
                {"saveWorkColour", double(s.saveWorkColour), 1},
                {"saveToolColour", double(s.saveToolColour), 1},
                {"saveLineColour", double(s.saveLineColour), 2},
                {"saveBackground", double(s.saveBackground), 1},
                {"windowX", double(s.windowX), 100},
                {"windowY", double(s.windowY), 50},
                {"windowHeight", double(s.windowHeight), 600},
                {"windowWide", double(s.windowWide), 800},
                {"windowShow", double(s.windowShow), 3},
                {"viewP", double(s.viewP), 1},
                {"viewT", double(s.viewT), 1},
                {"syncMode", double(r.syncMode), 2},
                {"syncTotal", double(r.syncTotal), 3},
                {"syncIndex", double(r.syncIndex), 1},
            },
            fixture);
        ExpectTexts(
            {
                {"toolFolder", p.toolFolder, "tools"},
                {"controllerFolder", p.controllerFolder, "controllers"},
                {"machineFolder", p.machineFolder, "machines"},
                {"workpieceFolder", p.workpieceFolder, "work"},
                {"workpieceDialogFolder", p.workpieceDialogFolder, "work"},
                {"ncFolder", p.ncFolder, "nc"},
                {"shareName", g.shareName, "GRIDSHARE"},
                {"targetLogDir", s.targetLogDir, "logs"},
                {"targetLengthDir", s.targetLengthDir, "lengths"},
                {"targetVerifyDir", s.targetVerifyDir, "verify"},
                {"verifySuffix", s.verifySuffix, "rep"},
                {"cutDataSuffixTxt", s.cutDataSuffixTxt, "ctx"},
                {"cutDataSuffixBin", s.cutDataSuffixBin, "cbn"},
                {"optNcSuffix", s.optNcSuffix, "onc2"},
                {"targetOptNcDir", s.targetOptNcDir, "optnc"},
                {"targetCutDataDir", s.targetCutDataDir, "cutdata"},
                {"progressName", s.progressName, "Sample run"},
                {"execProgram", s.execProgram, "vim"},
                {"execOption", s.execOption, "+%2 %1"},
                {"execMacroName", s.execMacroName, "JUMP.MAC"},
                {"execTtlEditor", s.execTtlEditor, "ttl-edit"},
                {"execCtlEditor", s.execCtlEditor, "ctl-edit"},
                {"execMtlEditor", s.execMtlEditor, "mtl-edit"},
                {"execIniEditor", s.execIniEditor, "ini-edit"},
                {"execDefEditor", s.execDefEditor, "def-edit"},
                {"execMonEditor", s.execMonEditor, "mon-edit"},
                {"execSelfOption", s.execSelfOption, "/X3 OTHER.NC"},
                {"syncShareName", s.syncShareName, "SYNCBLOCK"},
            },
            fixture);
        EXPECT_TRUE(EndsWith(p.toolFile, "tools/mill.ttl")) << p.toolFile;
        EXPECT_TRUE(EndsWith(p.controllerFile, "controllers/fanuc.ctl")) << p.controllerFile;
        EXPECT_TRUE(EndsWith(p.machineFile, "machines/vmc.mtl")) << p.machineFile;
        EXPECT_TRUE(EndsWith(gReferenceModelPath, "work/part.zoz")) << gReferenceModelPath;
        for (int k = 0; k < 24; ++k)
            EXPECT_EQ(gColourTable.colours[kColourKeys[k].entry],
                      Rgb(3 * k + 1, 3 * k + 2, 3 * k + 3))
                << kColourKeys[k].key << " " << fixture;
        EXPECT_TRUE(ShownTexts().empty()) << fixture;
        for (const char* folder : {"tools", "controllers", "machines", "work"}) {
            std::error_code error;
            std::filesystem::remove_all(Path(folder), error);
            ASSERT_FALSE(error) << folder << ": " << error.message();
        }
    }
}

TEST_F(IniReaderTest, BundledSampleSettings) {
    const std::string samples = std::string(VELMOR_TEST_DATA) + "/../../samples/";
    for (const char* name : {"sample.ttl", "sample.ctl", "sample.mtl"})
        WriteFile(Path(name), ""); // the sample set's files sit beside its INI
    ReadIni(ReadFile(samples + "velmor.ini"));
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(gIniSettings.workPitch, 0.2);
    EXPECT_EQ(gIniSettings.movePitch, 0.1);
    EXPECT_EQ(gIniSettings.autoPitch, 0);
    EXPECT_TRUE(EndsWith(gSettingFilePaths.toolFile, "sample.ttl"));
    EXPECT_TRUE(EndsWith(gSettingFilePaths.controllerFile, "sample.ctl"));
    EXPECT_TRUE(EndsWith(gSettingFilePaths.machineFile, "sample.mtl"));
    EXPECT_NE(gSettingFilePaths.toolFile.find(dir_), std::string::npos);
}

TEST_F(IniReaderTest, StatusPanesAreLaidOut) {
    ReadIni("");
    struct Case {
        int pane;
        PaneRect rect;
    };
    const Case cases[] = {
        {0, {140, 0, 220, 15}},    {1, {220, 0, 0, 15}},      {2, {0, 0, 140, 0}},
        {3, {5, 5, 135, 20}},      {4, {5, 22, 135, 37}},     {16, {5, 37, 20, 52}},
        {18, {5, 67, 20, 82}},     {22, {20, 67, 35, 82}},    {24, {35, 37, 65, 52}},
        {30, {65, 67, 135, 82}},   {19, {0, 0, 0, 0}},        {63, {0, 0, 0, 0}},
        {11, {5, 82, 70, 97}},     {12, {70, 82, 135, 97}},   {14, {71, 97, 103, 112}},
        {15, {103, 97, 135, 112}}, {5, {5, 117, 48, 132}},    {7, {91, 117, 135, 132}},
        {9, {55, 132, 95, 147}},   {32, {5, 150, 135, 165}},  {33, {5, 165, 65, 180}},
        {43, {5, 315, 65, 330}},   {44, {0, 150, 135, 165}},  {45, {65, 165, 135, 180}},
        {55, {65, 315, 135, 330}}, {56, {5, 333, 65, 348}},   {62, {5, 423, 65, 438}},
        {64, {65, 333, 135, 348}}, {70, {65, 423, 135, 438}},
    };
    for (const Case& c : cases) {
        const PaneRect& r = gStatusPaneRects.panes[c.pane];
        EXPECT_EQ(r.left, c.rect.left) << c.pane;
        EXPECT_EQ(r.top, c.rect.top) << c.pane;
        EXPECT_EQ(r.right, c.rect.right) << c.pane;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.pane;
    }
}

// One INI text and one value it must give.
struct WordCase {
    const char* ini;
    double (*actual)();
    double expected;
};

TEST_F(IniReaderTest, ValueWordsAndTheirElseBranches) {
    const WordCase cases[] = {
        // Words over their own length, without regard to case.
        {"[OUTPUTdata]\nCREATE MODE(VERIFY)=appendix\n",
         [] { return double(gIniSettings.createModeVerify); }, 1},
        {"[Define]\nPATH(START)=YESNO\n", [] { return double(gIniSettings.pathStart); }, 1},
        {"[define]\ninterference=tool\n", [] { return double(gRunState.holderCheckMode); }, 1},
        // The Part's check-mode pairs.
        {"[Define]\nINTERFERENCE=TOOL\n", [] { return double(gRunState.rapidCheckMode); }, 1},
        {"[Define]\nINTERFERENCE=NO\n", [] { return double(gRunState.holderCheckMode); }, 1},
        {"[Define]\nINTERFERENCE=ARBOR\n", [] { return double(gRunState.holderCheckMode); }, 3},
        {"[Define]\nINTERFERENCE=STOP\nARBOR CHECK=OUTPUT\n",
         [] { return double(gRunState.rapidCheckMode); }, 2},
        {"[Define]\nINTERFERENCE=STOP\nARBOR CHECK=OUTPUT\n",
         [] { return double(gRunState.holderCheckMode); }, 1},
        {"[Define]\nINTERFERENCE=TOOL\nARBOR CHECK=maybe\n",
         [] { return double(gRunState.holderCheckMode); }, 1},
        {"[Define]\nARBOR CHECK=STOP\n", [] { return double(gIniSettings.pauseCheckActive); }, 1},
        {"[Define]\nHEIGHT CHECK=anything\n", [] { return double(gRunState.fluteLengthCheckMode); },
         2},
        {"[Define]\nCHIP-W CHECK=STOP\n", [] { return double(gIniSettings.pauseCheckActive); }, 1},
        // Longer words tested before their prefixes.
        {"[Optimize]\nCUT-DATA=BINARY\n", [] { return double(gIniSettings.cutData); }, 3},
        {"[Optimize]\nCUT-DATA=BINARY-OPEN\n", [] { return double(gIniSettings.cutData); }, 4},
        {"[Optimize]\nCUT-DATA=TEXT\n", [] { return double(gIniSettings.cutData); }, 2},
        {"[Optimize]\nOPT-AIRCUT=OTHER\n", [] { return double(gIniSettings.optAircut); }, 3},
        {"[Define]\nOPTIMIZE DRAWING=NO\n", [] { return double(gIniSettings.optimizeDrawing); }, 0},
        {"[Define]\nBASIC AXIS=ON\n", [] { return double(gIniSettings.basicAxis); }, 1},
        {"[Define]\nPROGRESS BAR=OFF\n", [] { return double(gIniSettings.progressBar); }, 0},
        {"[DMFdata]\nBOTTOM FILTER=ON\n", [] { return double(gIniSettings.bottomFilter); }, 1},
        {"[DMFdata]\nSAVE_LEVEL=2\n", [] { return double(gIniSettings.saveLevel); }, 2},
        {"[DMFdata]\nSAVE_LEVEL=9\n", [] { return double(gIniSettings.saveLevel); }, 1},
        {"[DMFdata]\nDATA_LEVEL=2\n", [] { return double(gWorkpieceGrid.keepLineNumbers); }, 0},
        {"[DMFdata]\nDATA_LEVEL=2\n", [] { return double(gWorkpieceGrid.keepUndo); }, 1},
        {"[DMFdata]\nDATA_LEVEL=3\n", [] { return double(gWorkpieceGrid.keepUndo); }, 0},
        {"[DMFdata]\nDATA_LEVEL=3\n", [] { return double(gWorkpieceGrid.keepLineNumbers); }, 1},
        // "SYNC DISPLAY" only while the grid is shared.
        {"[DMFdata]\nSYNC DISPLAY=7\n", [] { return double(gIniSettings.syncDisplay); }, 0},
        {"[Define]\nTOOL BASE POINT=somewhere\n", [] { return double(gIniSettings.toolBasePoint); },
         0},
        {"[Define]\nSTOP KEY=PAUSE\n", [] { return double(gIniSettings.stopKey); }, 0x13},
        {"[Define]\nESCAPE KEY=PAUSE\n", [] { return double(gIniSettings.escapeKey); }, 0x13},
        {"[Define]\nRAPID FEEDRATE=NO\n", [] { return gIniSettings.rapidFeedrate; }, 999999999.0},
        {"[Define]\nDIFFERENCE COLOR=PEN9\n", [] { return double(gIniSettings.differencePen); }, 1},
        {"[Define]\nDIFFERENCE COLOR=PEN7\n", [] { return double(gIniSettings.differencePen); }, 7},
        {"[Define]\nDIFFERENCE COLOR=PENKI\n",
         [] { return double(gIniSettings.differencePenColouring); }, 0},
        {"[Define]\nIME VERSION=old\n", [] { return double(gIniSettings.imeVersionOld); }, 1},
        {"[Mouse]\nMOVE SWITCH=other\n", [] { return double(gIniSettings.moveSwitch); }, 0},
        // Worker pools.
        {"[Define]\nthreadnc=4\n", [] { return double(gIniSettings.cutWorkers); }, 3},
        {"[Define]\nthreadnc=YES\n", [] { return double(gIniSettings.cutBands); }, 1},
        {"[Define]\nthreadnc=YES\n", [] { return double(gIniSettings.cutWorkers); }, 0},
        {"[Define]\nthreadnc=OFF\n", [] { return double(gIniSettings.cutBands); }, 0},
        {"[Define]\nthreadnc=0\n", [] { return double(gIniSettings.cutWorkers); }, 0},
        {"[Define]\nthreadnc=-3\n", [] { return double(gIniSettings.cutBands); }, 0},
        {"[Define]\nthreadno=ON\n", [] { return double(gIniSettings.offsetBands); }, 1},
        // Pitches.
        {"[Define]\nPITCH(WORK)=AUTO\n", [] { return double(gIniSettings.autoPitchLimit); }, 20000},
        {"[Define]\nPITCH(WORK)=AUTO\n", [] { return gIniSettings.workPitch; }, 1.0},
        {"[Define]\nPITCH(WORK)=AUTO 5000\n", [] { return double(gIniSettings.autoPitchLimit); },
         5000},
        {"[Define]\nPITCH(WORK)=AUTO0\n", [] { return double(gIniSettings.autoPitchLimit); },
         20000},
        {"[Define]\nPITCH(WORK)=auto 300\n", [] { return double(gIniSettings.autoPitch); }, 1},
        {"[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO\n", [] { return gIniSettings.movePitch; },
         0.5},
        {"[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO 0\n",
         [] { return gIniSettings.movePitchFactor; }, 1.0},
        {"[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO 3\n", [] { return gIniSettings.movePitch; },
         1.5},
        // Light vectors and colours.
        {"[Define]\nLIGHT VECTOR=(1,1,0)\n", [] { return gViewState.lightAzimuth; }, 45.0},
        {"[Define]\nLIGHT VECTOR=(1,1,0)\n", [] { return gViewState.lightElevation; }, 90.0},
        {"[Define]\nLIGHT VECTOR=(0,0,5)\n", [] { return gViewState.lightVector[2]; }, 1.0},
        {"[Define]\nLIGHT VECTOR=(0,-1,1)\n", [] { return gViewState.lightAzimuth; }, 270.0},
        {"[Define]\nWORK COLOR=(300,-5,128)\n",
         [] { return double(gColourTable.colours[kColourWork]); }, double(0x8000FF)},
        {"[Define]\nWORK COLOR=white\n", [] { return double(gColourTable.colours[kColourWork]); },
         double(0xFFFFFF)},
        {"[Define]\nBACKGROUND=Black\n",
         [] { return double(gColourTable.colours[kColourBackground]); }, 0.0},
        {"[Define]\nPEN2 COLOR=(10,20)\n", [] { return double(gColourTable.colours[2]); },
         double(0x140A)},
        {"[Define]\nTOOL-TOP COLOR MODE=PEN COLOR\n", [] { return double(gToolTopColourMode); }, 0},
        // Spindle range: both speeds or none.
        {"[Define]\nSPINDLE CHECK=YES 100,8000\n", [] { return gIniSettings.spindleMax; }, 8000},
        {"[Define]\nSPINDLE CHECK=YES 100,8000\n",
         [] { return double(gRunState.spindleCheckMode); }, 1},
        {"[Define]\nSPINDLE CHECK=YES\n", [] { return gIniSettings.spindleMin; }, 0},
        {"[Define]\nSPINDLE CHECK=YES 100\n", [] { return double(gIniSettings.spindleRangeGiven); },
         0},
        {"[Define]\nSPINDLE CHECK=ON\n", [] { return double(gRunState.spindleCheckMode); }, 1},
        {"[Define]\nSPINDLE CHECK=STOP\n", [] { return double(gIniSettings.pauseCheckActive); }, 1},
        // Instance numbers.
        {"[Sync]\nSYNC NO=0\n", [] { return double(gRunState.syncIndex); }, 0},
        {"[Sync]\nSYNC NO=1\n", [] { return double(gRunState.syncIndex); }, 0},
        {"[Sync]\nSYNC MODE=SYNC\nSYNC TOTAL=8\nSYNC NO=8\n",
         [] { return double(gRunState.syncIndex); }, 7},
        {"[Sync]\nSYNC MODE=SYNC\n", [] { return double(gRunState.syncMode); }, 1},
        {"[Sync]\n", [] { return double(gIniSettings.syncTimeoutSeconds); }, 600},
        {"[Sync]\nSYNC TIMEOUT=5\n", [] { return double(gIniSettings.syncTimeoutSeconds); }, 5},
        // Text buffers are cut, never overrun.
        {"[Define]\nPROGRESS NAME=abcdefghijklmnopqrstuvwxyz0123\n",
         [] { return double(gIniSettings.progressName.size()); }, 23},
        {"[OUTPUTdata]\nVERIFY SUFFIX=abcdefghijkl\n",
         [] { return double(gIniSettings.verifySuffix.size()); }, 9},
        {"[Optimize]\nOPT-NC SUFFIX=abcdefghijklmnopqrst\n",
         [] { return double(gIniSettings.optNcSuffix.size()); }, 15},
        {"[DMFdata]\nSHARE NAME=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABC\n",
         [] { return double(gWorkpieceGrid.shareName.size()); }, 35},
    };
    for (const WordCase& c : cases) {
        ResetEverything();
        ReadIni(c.ini);
        EXPECT_DOUBLE_EQ(c.actual(), c.expected) << c.ini;
        EXPECT_TRUE(ShownTexts().empty()) << c.ini;
    }
}

TEST_F(IniReaderTest, CommandLineChoicesLeaveTheirKeysUnread) {
    const std::string ini = "[Define]\nPITCH(WORK)=0.25\nPITCH(MOVE)=0.3\nCONTROL POINT=(1,2,3)\n"
                            "OFFSET VALUE=9\nDIFFERENCE MARGIN=0.5\n"
                            "[DMFdata]\nINITIAL SIZE=(1,1,1,5,5,5)\n"
                            "INITIAL SIZE2=(RIGHT,1,1,1,BACK,1,1,1,TOP,1,1,1)\n"
                            "[Save]\nX=10\nY=20\nHEIGHT=30\nWIDE=40\n";
    gIniSettings.workPitch = 2.0;
    gIniSettings.movePitch = 0.7;
    gIniSettings.windowX = 5;
    gToolPosition = Vec3{7, 8, 9};
    gWorkpieceGrid.boxMax = Vec3{11, 12, 13};
    gCommandLineRequest.startPointGiven = 1;
    gCommandLineRequest.offsetGiven = 1;
    gCommandLineRequest.differenceRequest = 1;
    gCommandLineRequest.stockGiven = 1;
    gCommandLineRequest.placementGiven = 1;
    ReadIni(ini);
    EXPECT_EQ(gIniSettings.workPitch, 2.0);
    EXPECT_EQ(gIniSettings.movePitch, 0.7);
    EXPECT_EQ(gToolPosition.x, 7.0);
    EXPECT_EQ(gIniSettings.offsetValue, 5.0);
    EXPECT_EQ(gIniSettings.differenceMargin, 0.01);
    EXPECT_EQ(gWorkpieceGrid.boxMax.x, 11.0);
    EXPECT_EQ(gIniSettings.initialSize2Side[0], -1);
    EXPECT_EQ(gIniSettings.windowX, 5);
    EXPECT_EQ(gIniSettings.windowWide, -1);
}

TEST_F(IniReaderTest, CommandLineFilesReplaceTheIniChoice) {
    ASSERT_EQ(mkdir(Path("tools").c_str(), 0755), 0);
    WriteFile(Path("tools/given.ttl"), "");
    WriteFile(Path("cwd.ctl"), "");
    gSettingFilePaths.toolFile = "given.ttl";
    gSettingFilePaths.controllerFile = "cwd.ctl";
    gSettingFilePaths.machineFile = "missing.mtl";
    gCommandLineRequest.toolFileGiven = 1;
    gCommandLineRequest.controllerGiven = 1;
    gCommandLineRequest.machineGiven = 1;
    ReadIni("[Table]\nTarget_TTLdir=tools\nTOOL_TABLE=ini.ttl\nCONTROLLER_TABLE=ini.ctl\n");
    // Looked for in the folder, then the current directory, then the program's folder.
    EXPECT_TRUE(EndsWith(gSettingFilePaths.toolFile, "tools/given.ttl"))
        << gSettingFilePaths.toolFile;
    EXPECT_TRUE(EndsWith(gSettingFilePaths.controllerFile, "cwd.ctl"));
    EXPECT_EQ(gSettingFilePaths.machineFile, gSettingFilePaths.programFolder + "missing.mtl");
}

TEST_F(IniReaderTest, ReferenceModelFromTheCommandLineOrTheIni) {
    ASSERT_EQ(mkdir(Path("work").c_str(), 0755), 0);
    WriteFile(Path("work/a.zoz"), "");
    WriteFile(Path("work/b.stl"), "");
    ReadIni("[DMFdata]\nTarget_DMFdir=work\nBASIC MODEL=\nBASIC ZOZ=a.zoz\n");
    EXPECT_EQ(gIniSettings.basicModel, 1);
    EXPECT_TRUE(EndsWith(gReferenceModelPath, "work/a.zoz")) << gReferenceModelPath;

    ResetEverything();
    gReferenceModelPath = "b.stl";
    ReadIni("[DMFdata]\nTarget_DMFdir=work\nBASIC MODEL=a.zoz\n");
    EXPECT_TRUE(EndsWith(gReferenceModelPath, "work/b.stl")) << gReferenceModelPath;
    EXPECT_EQ(gIniSettings.basicModel, 0);
}

TEST_F(IniReaderTest, IniNamedWithAFolderIsNotLookedForElsewhere) {
    ASSERT_EQ(mkdir(Path("conf").c_str(), 0755), 0);
    gSettingFilePaths.iniName = "conf/mine.ini";
    WriteFile(Path("conf/mine.ini"), "[Define]\nTHIN COUNT=7\n");
    ReadSettings();
    EXPECT_EQ(gSettingFilePaths.iniFile, "conf/mine.ini");
    EXPECT_EQ(gIniSettings.thinCount, 7);

    ResetEverything();
    gSettingFilePaths.iniName = "conf/absent.ini";
    ReadSettings();
    EXPECT_EQ(gSettingFilePaths.iniFile, "conf/absent.ini");
}

TEST_F(IniReaderTest, FolderOfTheIniNameIsNoIniFile) {
    // A folder in the current directory opens, but the program folder's copy is used.
    ASSERT_EQ(mkdir(Path("velmor.ini").c_str(), 0755), 0);
    ReadSettings();
    EXPECT_EQ(gSettingFilePaths.iniFile, gSettingFilePaths.programFolder + "velmor.ini");
}

TEST_F(IniReaderTest, DrawingOffForcesItsDisplaySettings) {
    gRunState.noDisplay = 1;
    ReadIni("[Define]\nPROGRESS BAR=NO\nTOOL DISPLAY=ON\nPATH(RESULT)=YES\n[Save]\nVIEW_T=1\n");
    EXPECT_EQ(gIniSettings.progressBar, 1);
    EXPECT_EQ(gIniSettings.toolDisplay, 0);
    EXPECT_EQ(gIniSettings.pathResult, 0);
    EXPECT_EQ(gIniSettings.viewT, 0);
}

TEST_F(IniReaderTest, SettingTextsAreDecodedAndCutOnCharacters) {
    // CP932 bytes: "表" is 0x95 0x5C, half-width katakana "ｱ" is 0xB1.
    ReadIni("[ExecEditor]\nEXEC_PROGRAM=\x95\x5C\xB1\n"
            "[Define]\nPROGRESS NAME=\xE5\x8A\xA0\xE5\xB7\xA5\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99"
            "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x84\n");
    EXPECT_EQ(gIniSettings.execProgram, "\xE8\xA1\xA8\xEF\xBD\xB1"); // 表ｱ in UTF-8
    // 23 bytes hold seven three-byte characters; the eighth is not split.
    EXPECT_EQ(
        gIniSettings.progressName,
        "\xE5\x8A\xA0\xE5\xB7\xA5\xE4\xB8\xAD\xE3\x81\xA7\xE3\x81\x99\xE3\x81\x8B\xE3\x81\xAA");

    // A CP932 text cut in its buffer keeps its two-byte characters whole.
    ResetEverything();
    std::string name = "[Define]\nPROGRESS NAME=A";
    for (int i = 0; i < 12; ++i)
        name += "\x95\x5C";
    ReadIni(name + "\n");
    std::string expected = "A";
    for (int i = 0; i < 11; ++i)
        expected += "\xE8\xA1\xA8";
    EXPECT_EQ(gIniSettings.progressName, expected);
}

TEST_F(IniReaderTest, EditorPluginTakesTheEditorProgram) {
    static std::string program, option;
    gPluginTables.editor.VLEDITOREXECPROGRAM = [](const char* p) { program = p; };
    gPluginTables.editor.VLEDITOREXECOPTION = [](const char* o) { option = o; };
    ReadIni("[ExecEditor]\nEXEC_PROGRAM=myedit\nEXEC_OPTION=-n%2 %1\n");
    EXPECT_EQ(program, "myedit");
    EXPECT_EQ(option, "-n%2 %1");
    EXPECT_EQ(gIniSettings.editorKind, 99);
}

TEST_F(IniReaderTest, ColourFileNamedOnTheCommandLine) {
    WriteFile(Path("night.ctc"), "PEN3 COLOR=(1,2,3)\nBACKGROUND COLOR=black\n");
    gSettingFilePaths.colourFileArg = "night.ctc";
    gCommandLineRequest.colourFileGiven = 1;
    ReadIni("[Define]\nPEN3 COLOR=(200,200,200)\nPEN4 COLOR=(9,9,9)\n");
    EXPECT_EQ(gColourTable.colours[3], Rgb(1, 2, 3));
    EXPECT_EQ(gColourTable.colours[kColourBackground], 0u);
    EXPECT_EQ(gColourTable.colours[4], Rgb(9, 9, 9)); // not in the file: the INI's value
    EXPECT_EQ(gCommandLineRequest.colourFileGiven, 0);
    EXPECT_TRUE(ShownTexts().empty());

    // A named file that is missing: one message naming it, the INI's colours stay.
    ResetEverything();
    gSettingFilePaths.colourFileArg = "absent.ctc";
    gCommandLineRequest.colourFileGiven = 1;
    ReadIni("[Define]\nPEN3 COLOR=(200,200,200)\n");
    EXPECT_EQ(gColourTable.colours[3], Rgb(200, 200, 200));
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_NE(ShownTexts()[0].find(dir_ + "/absent.ctc"), std::string::npos) << ShownTexts()[0];
    EXPECT_EQ(gCommandLineRequest.colourFileGiven, 0);
}

// A refused value: one message naming the file and the key, the default stays.
struct RefusedCase {
    const char* ini;
    const char* key;
    double (*actual)();
    double expected;
};

TEST_F(IniReaderTest, RefusedValuesKeepTheDefaultWithOneMessage) {
    const RefusedCase cases[] = {
        {"[Define]\nPITCH(WORK)=0\n", "PITCH(WORK)", [] { return gIniSettings.workPitch; }, 1.0},
        {"[Define]\nPITCH(WORK)=-0.5\n", "PITCH(WORK)", [] { return gIniSettings.workPitchSaved; },
         1.0},
        {"[Define]\nPITCH(WORK)=fine\n", "PITCH(WORK)", [] { return gIniSettings.workPitch; }, 1.0},
        {"[Define]\nPITCH(WORK)=nan\n", "PITCH(WORK)", [] { return gIniSettings.workPitch; }, 1.0},
        {"[Define]\nPITCH(WORK)=1e999\n", "PITCH(WORK)", [] { return gIniSettings.workPitch; },
         1.0},
        {"[Define]\nPITCH(MOVE)=0\n", "PITCH(MOVE)", [] { return gIniSettings.movePitch; }, 1.0},
        {"[Define]\nPITCH(MOVE)=-2\n", "PITCH(MOVE)", [] { return gIniSettings.movePitch; }, 1.0},
        {"[Define]\nPITCH(MOVE)=x\n", "PITCH(MOVE)", [] { return gIniSettings.movePitch; }, 1.0},
        {"[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=AUTO -3\n", "PITCH(MOVE)",
         [] { return gIniSettings.movePitch; }, 0.5},
        {"[Define]\nMINIMUM PITCH(WORK)=0\n", "MINIMUM PITCH(WORK)",
         [] { return gIniSettings.minimumPitch; }, 0.001},
        {"[Define]\nMINIMUM PITCH(WORK)=-1\n", "MINIMUM PITCH(WORK)",
         [] { return gIniSettings.minimumPitch; }, 0.001},
        {"[Define]\nMINIMUM PITCH(WORK)=none\n", "MINIMUM PITCH(WORK)",
         [] { return gIniSettings.minimumPitch; }, 0.001},
        {"[Define]\nLIGHT VECTOR=(0,0,0)\n", "LIGHT VECTOR",
         [] { return gViewState.lightVector[2]; }, 1.0},
        {"[Define]\nLIGHT VECTOR=none\n", "LIGHT VECTOR", [] { return gViewState.lightVector[2]; },
         1.0},
        {"[Define]\nWELDING(PEN)=9\n", "WELDING(PEN)",
         [] { return double(gIniSettings.weldingPen); }, 0},
        {"[Define]\nGRINDER(PEN)=-1\n", "GRINDER(PEN)",
         [] { return double(gIniSettings.grinderPen); }, 0},
        {"[Define]\nPAPER(PEN)=100000000000\n", "PAPER(PEN)",
         [] { return double(gIniSettings.paperPen); }, 0},
        {"[Define]\nMAX MAGAZINE=0\n", "MAX MAGAZINE", [] { return double(gMaxMagazine); }, 200},
        {"[Define]\nMAX MAGAZINE=100000\n", "MAX MAGAZINE",
         [] { return double(gToolTable.tools.size()); }, 201},
        {"[Define]\nMAX MAGAZINE=many\n", "MAX MAGAZINE", [] { return double(gMaxMagazine); }, 200},
        {"[Define]\nTHIN COUNT=0\n", "THIN COUNT", [] { return double(gIniSettings.thinCount); },
         5},
        {"[Define]\nEXPAND RATE=0\n", "EXPAND RATE", [] { return gIniSettings.expandRate; }, 5.0},
        {"[Define]\nthreadnc=100000\n", "threadnc", [] { return double(gIniSettings.cutBands); },
         0},
        {"[Define]\nOPTIMIZE DOTS=1e999\n", "OPTIMIZE DOTS",
         [] { return double(gIniSettings.optimizeDots); }, 3.0},
        {"[Define]\nTARGET AREA=(0,0,0,1e999,1,1)\n", "TARGET AREA",
         [] { return double(gViewState.targetAreaOn); }, 0},
        {"[Define]\nANGLE-A=1e999\n", "ANGLE-A", [] { return double(gViewState.azimuthInput); },
         315.0},
        {"[DMFdata]\nINITIAL SIZE=(0,0,0,1e999,1,1)\n", "INITIAL SIZE",
         [] { return gWorkpieceGrid.boxMax.x; }, 100.0},
        {"[DMFdata]\nSHARE NAME=../grid\n", "SHARE NAME",
         [] { return double(gWorkpieceGrid.shareName.size()); }, 9},
        {"[DMFdata]\nSHARE MODE=YES\nSYNC DISPLAY=-3\n", "SYNC DISPLAY",
         [] { return double(gIniSettings.syncDisplay); }, 0},
        {"[Sync]\nSYNC TOTAL=9\n", "SYNC TOTAL", [] { return double(gRunState.syncTotal); }, 0},
        {"[Sync]\nSYNC TOTAL=300\n", "SYNC TOTAL", [] { return double(gRunState.syncTotal); }, 0},
        {"[Sync]\nSYNC TOTAL=2\nSYNC NO=5\n", "SYNC NO", [] { return double(gRunState.syncIndex); },
         0},
        {"[Sync]\nSYNC NO=300\n", "SYNC NO", [] { return double(gRunState.syncIndex); }, 0},
        {"[Sync]\nSYNC TIMEOUT=0\n", "SYNC TIMEOUT",
         [] { return double(gIniSettings.syncTimeoutSeconds); }, 600},
        {"[Sync]\nSHARE NAME=\n", "SHARE NAME",
         [] { return double(gIniSettings.syncShareName.size()); }, 10},
    };
    for (const RefusedCase& c : cases) {
        ResetEverything();
        ReadIni(c.ini);
        EXPECT_DOUBLE_EQ(c.actual(), c.expected) << c.ini;
        const std::vector<std::string> shown = ShownTexts();
        ASSERT_EQ(shown.size(), 1u) << c.ini;
        EXPECT_NE(shown[0].find(c.key), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(dir_ + "/velmor.ini"), std::string::npos) << shown[0];
    }
}

TEST_F(IniReaderTest, ShortAndBrokenValuesAreNeverReadPastTheirEnd) {
    struct Case {
        const char* ini;
        double (*actual)();
        double expected;
    };
    const Case cases[] = {
        {"[Define]\nSPINDLE CHECK=Y\n", [] { return double(gIniSettings.spindleRangeGiven); }, 0},
        {"[Define]\nSPINDLE CHECK=YES,5\n", [] { return double(gIniSettings.spindleRangeGiven); },
         0},
        {"[Define]\nPITCH(WORK)=AUTO\n", [] { return double(gIniSettings.autoPitchLimit); }, 20000},
        {"[Define]\nPITCH(MOVE)=AUTO\n", [] { return gIniSettings.movePitchFactor; }, 1.0},
        {"[Define]\nTARGET AREA=(1,2\n", [] { return gViewState.targetArea[5]; }, 0.0},
        {"[Define]\nTARGET AREA=(1,2\n", [] { return gViewState.targetArea[1]; }, 2.0},
        {"[Define]\nCONTROL POINT=(4\n", [] { return gToolPosition.x; }, 4.0},
        {"[Define]\nDIFFERENCE COLOR=PEN\n", [] { return double(gIniSettings.differencePen); }, 1},
        // Missing parts of the stock definitions keep the key's default values.
        {"[DMFdata]\nINITIAL SIZE=(5,6\n", [] { return gWorkpieceGrid.boxMin.y; }, 6.0},
        {"[DMFdata]\nINITIAL SIZE=(5,6\n", [] { return gWorkpieceGrid.boxMax.x; }, 105.0},
        {"[DMFdata]\nINITIAL SIZE=5,6\n", [] { return gWorkpieceGrid.boxMin.x; }, 0.0},
        {"[DMFdata]\nINITIAL SIZE=(\n", [] { return gWorkpieceGrid.boxMax.z; }, 30.0},
        {"[DMFdata]\nINITIAL SIZE2=(RIGHT,1,2\n",
         [] { return double(gIniSettings.initialSize2Side[0]); }, -1},
        {"[DMFdata]\nINITIAL SIZE2=(RIGHT,1,2,3,back\n",
         [] { return double(gIniSettings.initialSize2Side[0]); }, 1},
        {"[DMFdata]\nINITIAL SIZE2=(RIGHT,1,2,3,back\n",
         [] { return double(gIniSettings.initialSize2Side[1]); }, -1},
        {"[DMFdata]\nINITIAL SIZE2=nothing\n", [] { return gIniSettings.initialSize2[2][0]; },
         50.0},
    };
    for (const Case& c : cases) {
        ResetEverything();
        ReadIni(c.ini);
        EXPECT_DOUBLE_EQ(c.actual(), c.expected) << c.ini;
    }
}

TEST(IniParsers, InitialSizeForms) {
    double box[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(ParseInitialSize("(0,0,-30,100,50.5,30)", box), 6);
    const double expected[6] = {0, 0, -30, 100, 50.5, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], expected[i]) << i;

    int sides[3] = {9, 9, 9};
    double values[3][3] = {};
    EXPECT_EQ(ParseInitialSize2("(CENTER,100,5,5,BACK,80,1,2,Top,30,0,3)", sides, values), 3);
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[1], 1);
    EXPECT_EQ(sides[2], 1);
    EXPECT_EQ(values[0][1], 5);
    EXPECT_EQ(values[1][0], 80);
    EXPECT_EQ(values[2][2], 3);
    // Side words start at an upper-case letter of the axis's set only: here
    // the X word starts at the "R" of "FRONT", the Y word at "BOTTOM", and no
    // Z word follows.
    EXPECT_EQ(ParseInitialSize2("(left,1,2,3,FRONT,4,5,6,BOTTOM,7,8,9)", sides, values), 2);
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(values[0][0], 4);
    EXPECT_EQ(sides[1], 0);
    EXPECT_EQ(values[1][2], 9);
    EXPECT_EQ(sides[2], 1); // kept
}

TEST(IniParsers, ColourTexts) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"(127,127,255)", 0xFF7F7Fu},
        {"BLACK", 0u},
        {"white", 0xFFFFFFu},
        {"WHITE ", 0u},
        {"300,20,-4", 0x14FFu},
        {"(1.9,2.9,3.9)", 0x030201u},
        {"", 0u},
        {"(1e300,5,5)", 0x0505FFu},
        {"(-1e300,5,5)", 0x050500u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColour(c.text), c.expected) << c.text;
}

} // namespace
