// Control ids and texts of the colour dialog (218) and the progress dialog
// (222).
#pragma once

#include "workpiece/display_services.h"

// One colour of the colour dialog: its ColourTable entry, the button that
// opens the chooser, its texts and the swatch beside it.
struct ColourDialogRow {
    int colourIndex;
    // The ids do not follow the pen number, so they cannot be computed from colourIndex: pen 3 has
    // button 1022, pen 4 has 1047 and pen 5 has 1044.
    int buttonId;
    // MakeColourDialog puts this text on the button when it builds the template; it does not read
    // the English one.
    const char* japanese;
    const char* english;
    int swatchId;
};

// Table order is screen order: MakeColourDialog puts row n in column n / 12, line n % 12, so the
// thirteenth entry, kColourWork2, heads the second column. The dialog is sized for two columns, so
// a twenty-fifth row would fall outside it.
inline constexpr ColourDialogRow kColourDialogRows[kColourWorkingSetSize] = {
    {kColourWork, 1023, "← 被切削材(&W)", "<- Work(&W)", 1027},
    {1, 1020, "← ペン１(&1)", "<- Pen1(&1)", 1030},
    {2, 1021, "← ペン２(&2)", "<- Pen2(&2)", 1031},
    {3, 1022, "← ペン３(&3)", "<- Pen3(&3)", 1032},
    {4, 1047, "← ペン４(&4)", "<- Pen4(&4)", 1040},
    {5, 1044, "← ペン５(&5)", "<- Pen5(&5)", 1041},
    {6, 1045, "← ペン６(&6)", "<- Pen6(&6)", 1042},
    {7, 1046, "← ペン７(&7)", "<- Pen7(&7)", 1043},
    {kColourUpCut, 1038, "← ｱｯﾌﾟｶｯﾄ部(&U)　", "<- Up-Cut(&U)", 1035},
    {kColourDownCut, 1039, "← ﾀﾞｳﾝｶｯﾄ部(&D)　", "<- Down-Cut(&D)", 1036},
    {kColourVerticalCut, 1037, "← 垂直加工部(&V)　", "<- Vertical-Cut(&V)", 1034},
    {kColourPaint, 1025, "← ペンキ(&P)", "<- Penki(&P)", 1029},
    {kColourWork2, 1024, "← 変色域(&Q)", "<- Changing(&C)", 1028},
    {kColourToolTop, 1049, "← 工具有効刃(&T)", "<- Tool-Top(&T)", 1048},
    {kColourToolSide, 1053, "← 工具無効部(&S)", "<- Tool-Side(&S)", 1052},
    {kColourArbor, 1051, "← 工具保持具(&H)", "<- Arbor(&H)", 1050},
    {kColourAttachment, 1055, "← アタッチメント(&A)", "<- Attachment(&A)", 1054},
    {kColourTopPath, 1061, "← 先端パス(&I)", "<- Top Path(&I)", 1059},
    {kColourControlPath, 1063, "← 制御点パス(&J)", "<- Control Path(&J)", 1062},
    {kColourCutPath, 1065, "← 加工時パス(&K)", "<- Cut Path(&K)", 1064},
    {kColourConstruction, 1067, "← パス構成点(&C)", "<- Construction(&C)", 1066},
    {kColourPlus, 1058, "← 差分+側(&+)　", "<- PLUS(&+)", 1056},
    {kColourMinus, 1060, "← 差分-側(&-)　", "<- MINUS(&-)", 1057},
    {kColourBackground, 1026, "← 背景(&B)　", "<- Background(&B)", 1033},
};

// Must stay equal to the buttonId of the kColourToolTop row above.
inline constexpr int kColourToolTopButton = 1049;
inline constexpr int kColourToolTopModeBox = 1351;

// Dialog 222.
inline constexpr int kProgressBarId = 1037;
// Control ids need to be unique only within one dialog: 1037 and 1053 are also buttons of the
// colour dialog.
inline constexpr int kProgressTextId = 1053;
