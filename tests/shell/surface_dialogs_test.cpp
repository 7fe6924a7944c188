// The surface colour and volume dialogs, driven headless: the volume text
// by unit and language, the pen choice by button and swatch, the emphasis
// colour as one radio group, the discoloration band and the difference paint
// with its pen number check; Cancel changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "dialog_test_support.h"
#include "display/view_transform.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "resources/workpiece_dialog_templates.h"
#include "settings/ini_settings.h"
#include "shell/dialogs/surface_dialogs.h"
#include "shell/workpiece_edit_commands.h"
#include "shell_test_support.h"
#include "workpiece/display_services.h"
#include "workpiece/grid_transforms.h"

namespace {

using namespace dialog_test;

// Drives the surface dialogs without a screen and checks what they show and what they store in the
// program's settings. A test either queues its clicks and typing with ScriptDialog and calls the
// Run function, which plays them and returns the dialog's result, or opens the dialog with its
// procedure and works the controls one at a time through dialog_. Shown reads texts of a scripted
// dialog after its run. Results land in shared globals such as gIniSettings, gPenStripChoice and
// gEmphasisSettings, so a test sets the values it starts from and later steps build on what
// earlier ones stored.
class SurfaceDialogsTest : public WorkpieceDialogTest {
  protected:
    void ResetModule() override { ResetWorkpieceEditCommands(); }
    // Clears the handle along with the window, so that dialog_ does not go on naming a destroyed
    // window when the test runs further dialogs.
    void Close() {
        DestroyWindowRecord(dialog_);
        dialog_ = kNoWindow;
    }
};

TEST_F(SurfaceDialogsTest, CuttingVolumeShowsTheVolumeByUnitAndLanguage) {
    struct Case {
        int m3, english;
        const char* text;
    };
    const Case cases[] = {{1, 1, "0.000001 (Cubic m)"},
                          {0, 1, "1234.500 (Cubic mm)"},
                          {1, 0, "0.000001 (立方m)"},
                          {0, 0, "1234.500 (立法mm)"}};
    // The volume is held in cubic mm. Divided by 1e9 for cubic m it is 0.0000012345, of which six
    // decimals leave 0.000001; in cubic mm three decimals give 1234.500.
    gRemovedVolume = 1234.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gIniSettings.volumeUnitM3 = c.m3;
        gRunState.englishMode = c.english;
        ScriptDialog({kCuttingVolumeDialogId, {kOk}});
        EXPECT_EQ(RunCuttingVolumeDialog(main_), 1);
        EXPECT_EQ(Shown(kVolumeText), c.text);
        EXPECT_EQ(ShownDialogs().back().caption, c.english ? "Cutting Volume" : "除去体積算出");
    }
    // Leaving by Escape returns 0, where OK returned 1 above.
    ScriptDialog({kCuttingVolumeDialogId, {{DialogActionKind::escape, 0, "", 0}}});
    EXPECT_EQ(RunCuttingVolumeDialog(main_), 0);
}

TEST_F(SurfaceDialogsTest, ClearPenkiEndsOnTheFirstChoice) {
    struct Case {
        int control;
        int result, choice;
    };
    // A swatch or button stores its index plus one, so index 3 gives pen 4. Clear All stores 8,
    // one past the seven pens, and Cancel leaves the 5 set before the run.
    const Case cases[] = {{kPenSwatches[3], 1, 4},
                          {kPenButtons[0], 1, 1},
                          {kClearAllButton, 1, 8},
                          {kDialogCancel, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Differs from the results of the other three cases, so a click that stored nothing would
        // be noticed.
        gPenStripChoice = 5;
        ScriptDialog({kClearPenkiDialogId, {Click(c.control)}});
        EXPECT_EQ(RunClearPenkiDialog(main_), c.result);
        EXPECT_EQ(gPenStripChoice, c.choice);
    }
    // A colour of the test's own shows that the swatch at index 3 takes its colour from the table
    // entry three after the first pen. The Clear All button answers 0, so it gets no colour of its
    // own.
    gColourTable.colours[kColourPen1 + 3] = 0x123456;
    Open(kClearPenkiDialogId, ClearPenkiProc);
    EXPECT_EQ(QueryStaticColour(dialog_, kPenSwatches[3]), DialogColourAnswer(0x123456));
    EXPECT_EQ(QueryStaticColour(dialog_, kClearAllButton), 0);
}

TEST_F(SurfaceDialogsTest, EmphasisChecksOnlyTheWorkingColour) {
    // With colour 99 the dialog opens with the paint box checked rather than one of the pens.
    gEmphasisSettings = EmphasisSettings{99, 1.0};
    Open(kEmphasisDialogId, EmphasisProc);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kPenkiBox), 1);
    // The paint box and the pen buttons are separate controls that must act as one group: checking
    // pen 2 has to clear the paint box.
    ClickDialogItem(dialog_, kPenButtons[1]);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kPenButtons[1]), 1);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kPenkiBox), 0);
    ClickDialogItem(dialog_, kPenButtons[1]); // a second click keeps it checked
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kPenButtons[1]), 1);
    EXPECT_EQ(QueryStaticColour(dialog_, kPenkiSwatch),
              DialogColourAnswer(gColourTable.colours[kColourPaint]));
    ClickDialogItem(dialog_, kDialogCancel);
    // The clicks changed only the dialog's working colour; the stored one would change on OK.
    EXPECT_EQ(gEmphasisSettings.colour, 99);
    Close();
    // The last swatch, index 6, selects pen 7, so a swatch chooses a colour just as its button
    // does. OK then stores the colour and the width together.
    ScriptDialog(
        {kEmphasisDialogId, {Click(kPenSwatches[6]), Type(kEmphasisWidthEdit, "2.5"), kOk}});
    EXPECT_EQ(RunEmphasisDialog(main_), 1);
    EXPECT_EQ(gEmphasisSettings.colour, 7);
    EXPECT_DOUBLE_EQ(gEmphasisSettings.width, 2.5);
}

TEST_F(SurfaceDialogsTest, DiscolorationStoresTheBandOnOk) {
    IniSettings& ini = gIniSettings;
    ini.discolorationMode = 0;
    ini.discolorationUpperLevel = 3.0f;
    ini.discolorationLowerLevel = -1.0f;
    // With the mode off the fields are greyed but keep their values.
    Open(kDiscolorationDialogId, DiscolorationProc);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kDiscolorationUpperEdit), 0);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kDiscolorationLowerPick), 0);
    // The levels are shown with three decimals, padded on the left to nine characters.
    EXPECT_EQ(GetDialogItemText(dialog_, kDiscolorationUpperEdit), "    3.000");
    // OK with the mode off must not lose the band: the upper level is still 3 afterwards.
    ClickDialogItem(dialog_, kDialogOk);
    EXPECT_FLOAT_EQ(ini.discolorationUpperLevel, 3.0f);
    Close();
    // The picked Z into the upper level; Cancel stores nothing.
    gPickState.lastPickedPoint[2] = 7.25;
    ScriptDialog({kDiscolorationDialogId,
                  {Click(kDiscolorationModeBox), Click(kDiscolorationUpperPick), kCancel}});
    // The pick reaches the edit field, as the text 7.250 shows, but the settings keep mode 0 and
    // level 3 because the dialog was cancelled.
    EXPECT_EQ(RunDiscolorationDialog(main_), 0);
    EXPECT_EQ(Shown(kDiscolorationUpperEdit), "    7.250");
    EXPECT_EQ(ini.discolorationMode, 0);
    EXPECT_FLOAT_EQ(ini.discolorationUpperLevel, 3.0f);
    // An upper level below the lower one is refused and the dialog stays.
    ScriptDialog({kDiscolorationDialogId,
                  {Click(kDiscolorationModeBox), Type(kDiscolorationUpperEdit, "-5"), kOk}});
    // -5 lies below the stored lower level of -1, so OK is refused: the run returns 0, one message
    // is shown and the mode stays off.
    EXPECT_EQ(RunDiscolorationDialog(main_), 0);
    ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
    EXPECT_EQ(gMessageBoxLog.shown[0].text, "The upper level is below the lower level.");
    EXPECT_EQ(ini.discolorationMode, 0);
    ScriptDialog({kDiscolorationDialogId,
                  {Click(kDiscolorationModeBox), Click(kDiscolorationUpperPick),
                   Type(kDiscolorationLowerEdit, "2"), kOk}});
    // The picked 7.25 over the typed 2 is a valid band, so this OK stores the mode and both
    // levels. The mode box is clicked first because the fields start greyed while the mode is off.
    EXPECT_EQ(RunDiscolorationDialog(main_), 1);
    EXPECT_EQ(ini.discolorationMode, 1);
    EXPECT_FLOAT_EQ(ini.discolorationUpperLevel, 7.25f);
    EXPECT_FLOAT_EQ(ini.discolorationLowerLevel, 2.0f);
}

TEST_F(SurfaceDialogsTest, DifferencePaintChecksThePenNumberOnlyForThePen) {
    IniSettings& ini = gIniSettings;
    const IniSettings before = ini;
    // One number just above the range 1 to 7, one just below it and one text that is no number.
    for (const char* pen : {"8", "0", "x"}) {
        SCOPED_TRACE(pen);
        // Empties the log for each pen, so the count of one below belongs to this pass alone.
        ClearMessageBoxes();
        ScriptDialog({kDifferencePaintDialogId,
                      {Click(kDifferencePen), Type(kDifferencePenEdit, pen), kOk}});
        EXPECT_EQ(RunDifferencePaintDialog(main_), 0);
        ASSERT_EQ(gMessageBoxLog.shown.size(), 1u);
        EXPECT_EQ(gMessageBoxLog.shown[0].text, "Pen No = 1-7");
        EXPECT_EQ(gMessageBoxLog.shown[0].caption, "Warning");
        // The refused OK must leave the colouring choice as it was too, not only the pen number.
        EXPECT_EQ(ini.differencePenColouring, before.differencePenColouring);
        EXPECT_EQ(ini.differencePen, before.differencePen);
    }
    // With the paint any pen number is taken as typed.
    ScriptDialog({kDifferencePaintDialogId,
                  {Click(kDifferencePen), Type(kDifferencePenEdit, "9"), Click(kDifferencePenki),
                   Click(kDifferenceMinus), Click(kDifferenceNormal), Click(kDifferenceKeepBox),
                   Type(kDifferenceMarginEdit, "0.2"), Type(kDifferenceWidthEdit, "1.5"), kOk}});
    EXPECT_EQ(RunDifferencePaintDialog(main_), 1);
    // 9 was refused for the pen but is stored here, since the last colour choice before OK was the
    // paint.
    EXPECT_EQ(ini.differencePen, 9);
    EXPECT_EQ(ini.differencePenColouring, 0);
    EXPECT_EQ(ini.differenceArea, -1);
    EXPECT_EQ(ini.differenceDirection, 1);
    // The box works the other way round from the setting: checked means 0, which is why the
    // reopened dialog below shows it checked.
    EXPECT_EQ(ini.differenceKeepSameColour, 0);
    EXPECT_DOUBLE_EQ(ini.differenceMargin, 0.2);
    // The width field is stored as the offset.
    EXPECT_DOUBLE_EQ(ini.differenceOffset, 1.5);
    // The pen field follows the colour choice; Cancel keeps everything.
    Open(kDifferencePaintDialogId, DifferencePaintProc);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kDifferencePenEdit), 0);
    EXPECT_EQ(IsDialogButtonChecked(dialog_, kDifferenceKeepBox), 1);
    EXPECT_EQ(IsDialogTopmost(dialog_), 0);
    // Choosing the pen enables its number field at once, without OK.
    ClickDialogItem(dialog_, kDifferencePen);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, kDifferencePenEdit), 1);
    ClickDialogItem(dialog_, kDifferencePlus);
    ClickDialogItem(dialog_, kDialogCancel);
    // The Plus choice and the switch to the pen are both dropped by Cancel, so the area stays at
    // the -1 stored by the earlier run.
    EXPECT_EQ(ini.differenceArea, -1);
    EXPECT_EQ(ini.differencePenColouring, 0);
}

} // namespace
