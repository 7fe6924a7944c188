// The message model's menu operations, surfaces, reported sizes, coalesced
// mouse moves, key state, drops, cursors, capture and clipboard, headless and
// through a recording back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "platform/ui_backend.h"

namespace {

// Drives the menu, window, input and clipboard records directly and checks the state they leave.
// Most test windows use Proc, which logs to gSeen and then lets DefaultWindowProc act, so a test
// can look at both the messages and their default effects. Menu tests share the tree built by
// MakeMenus and address it through the handles it returns. The fixture resets the model and the
// key state around a test; gRecorded, gCloseOnWait and gTicks lie outside that reset, so the tests
// that use them set them first.
std::vector<QueuedMessage> gSeen;

// Logs before the default handling runs, so a message that DefaultWindowProc sends in turn would
// stand after the one that caused it.
intptr_t Proc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    gSeen.push_back(QueuedMessage{window, message, wparam, lparam});
    return DefaultWindowProc(window, message, wparam, lparam);
}

MenuItem Command(int id, const std::string& text, uint32_t flags = 0) {
    MenuItem item;
    item.commandId = id;
    item.text = text;
    item.flags = flags;
    return item;
}

// Sets no command id. The search for command 0 in the File menu checks that such an item is not
// taken for a command.
MenuItem Separator() {
    MenuItem item;
    item.flags = kMenuItemSeparator;
    return item;
}

// Carries a menu handle but no command id, so the tests reach these items by position.
MenuItem Popup(MenuHandle popup, const std::string& text) {
    MenuItem item;
    item.flags = kMenuItemPopup;
    item.popup = popup;
    item.text = text;
    return item;
}

// A bar with two drop-downs, the second holding a submenu:
//   File: 10 Open, separator, 11 Exit
//   Run:  20 Go, submenu Mode (30 A, 31 B, 32 C), 21 Stop
struct MenuFixture {
    // Handles only, so a test's const copy still lets the menus behind it change.
    MenuHandle bar, file, run, mode;
};

MenuFixture MakeMenus() {
    MenuFixture m{CreateMenuRecord(), CreatePopupMenuRecord(), CreatePopupMenuRecord(),
                  CreatePopupMenuRecord()};
    AppendMenuItem(m.file, Command(10, "Open"));
    // The separator takes position 1, so Exit lands at 2, the position the search test expects for
    // command 11.
    AppendMenuItem(m.file, Separator());
    AppendMenuItem(m.file, Command(11, "Exit"));
    // The label is worked out from the id: 31 gives 'A' + 1, the text "B".
    for (int id : {30, 31, 32})
        AppendMenuItem(m.mode, Command(id, std::string(1, char('A' + id - 30))));
    AppendMenuItem(m.run, Command(20, "Go"));
    // Takes position 1 in Run, which moves Stop to 2.
    AppendMenuItem(m.run, Popup(m.mode, "Mode"));
    AppendMenuItem(m.run, Command(21, "Stop"));
    AppendMenuItem(m.bar, Popup(m.file, "File"));
    AppendMenuItem(m.bar, Popup(m.run, "Run"));
    return m;
}

// ASSERT macros need a void function, so a bad position is recorded with EXPECT and the flags of a
// fresh MenuItem come back.
uint32_t FlagsOf(MenuHandle menu, int position) {
    MenuItem item;
    EXPECT_EQ(GetMenuItemAt(menu, position, &item), 1);
    return item.flags;
}

// The lookup's answer is not checked here; the caller's text comparison has to judge it.
std::string TextOf(MenuHandle menu, int position) {
    MenuItem item;
    GetMenuItemAt(menu, position, &item);
    return item.text;
}

// The model and the key state are shared by the whole process, so both ends of a test reset them:
// SetUp against what ran before, TearDown so that later tests find none of this one's windows.
class UiOperationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetUi();
        ResetKeyState();
        gSeen.clear();
    }
    void TearDown() override {
        // Detached before ResetUi, so the reset has no recording functions left to tell.
        SetUiBackend(nullptr);
        ResetUi();
        ResetKeyState();
    }
};

TEST_F(UiOperationsTest, CommandsAreFoundInEveryDropDownAndPositionsInTheMenuItself) {
    const MenuFixture m = MakeMenus();
    // Reused by the rows below. The start values match no row, and each row differs from the one
    // before in holder or position, so a search that succeeds without writing its results fails.
    MenuHandle holder = kNoMenu;
    int position = -1;
    struct Case {
        MenuHandle menu;
        int item;
        uint32_t by;
        MenuHandle holder;
        int position;
    };
    // Command 31 lies two levels below the bar, through Run into Mode, so the search has to
    // descend more than once. The last row looks by position, which stays in Run itself and finds
    // the submenu entry.
    const Case found[] = {{m.bar, 11, kMenuByCommand, m.file, 2},
                          {m.bar, 31, kMenuByCommand, m.mode, 1},
                          {m.bar, 21, kMenuByCommand, m.run, 2},
                          {m.run, 1, kMenuByPosition, m.run, 1}};
    for (const Case& c : found) {
        ASSERT_EQ(FindMenuItem(c.menu, c.item, c.by, &holder, &position), 1) << c.item;
        EXPECT_EQ(holder, c.holder) << c.item;
        EXPECT_EQ(position, c.position) << c.item;
    }
    EXPECT_EQ(FindMenuItem(m.bar, 99, kMenuByCommand, &holder, &position), 0);
    // Run holds three items at positions 0 to 2, so 3 is one past the end.
    EXPECT_EQ(FindMenuItem(m.run, 3, kMenuByPosition, &holder, &position), 0);
    EXPECT_EQ(FindMenuItem(m.file, 0, kMenuByCommand, &holder, &position), 0); // separators
    EXPECT_EQ(GetSubMenuRecord(m.run, 1), m.mode);
    // Position 0 is Go, a plain command with no menu behind it.
    EXPECT_EQ(GetSubMenuRecord(m.run, 0), kNoMenu);
}

TEST_F(UiOperationsTest, ChecksRadioMarksAndGreyingAnswerWhatWasThere) {
    const MenuFixture m = MakeMenus();
    // The answer is the old check state, not the new one. This call sets the check and answers 0;
    // the next clears it and answers the checked bit.
    EXPECT_EQ(CheckMenuItemRecord(m.bar, 20, kMenuItemChecked), 0);
    EXPECT_EQ(CheckMenuItemRecord(m.bar, 20, 0), int(kMenuItemChecked));
    EXPECT_EQ(FlagsOf(m.run, 0) & kMenuItemChecked, 0u);
    // A missing item gives -1, since 0 already means "was not checked".
    EXPECT_EQ(CheckMenuItemRecord(m.bar, 99, kMenuItemChecked), -1);

    // A radio group: the chosen one marked, the others cleared, by id or position.
    CheckMenuItemRecord(m.bar, 30, kMenuItemChecked);
    // The arguments are first, last and chosen. A was checked just above, so its cleared flag
    // shows that the rest of the group is unmarked. The call names the bar, and the group is found
    // in Mode.
    ASSERT_EQ(CheckMenuRadioItemRecord(m.bar, 30, 32, 32, kMenuByCommand), 1);
    EXPECT_EQ(FlagsOf(m.mode, 0) & kMenuItemChecked, 0u);
    // Compared without a mask, so a stray bit would fail too.
    EXPECT_EQ(FlagsOf(m.mode, 2), kMenuItemChecked | kMenuItemRadio);
    // The same group by position, with B chosen. C must lose its radio bit as well as its check,
    // hence the bare 0 expected below.
    ASSERT_EQ(CheckMenuRadioItemRecord(m.mode, 0, 2, 1, kMenuByPosition), 1);
    EXPECT_EQ(FlagsOf(m.mode, 1), kMenuItemChecked | kMenuItemRadio);
    EXPECT_EQ(FlagsOf(m.mode, 2), 0u);
    // Ends in different menus, or missing, change nothing.
    EXPECT_EQ(CheckMenuRadioItemRecord(m.bar, 10, 31, 10, kMenuByCommand), 0);
    EXPECT_EQ(FlagsOf(m.mode, 1), kMenuItemChecked | kMenuItemRadio);

    // Greying keeps the check; the previous grey bits come back.
    EXPECT_EQ(EnableMenuItemRecord(m.bar, 31, kMenuItemGrayed), 0);
    EXPECT_EQ(FlagsOf(m.mode, 1), kMenuItemChecked | kMenuItemRadio | kMenuItemGrayed);
    EXPECT_EQ(EnableMenuItemRecord(m.bar, 31, 0), int(kMenuItemGrayed));
    // The lookup mode and the new state share one argument. Position 1 of the bar is Run.
    EXPECT_EQ(EnableMenuItemRecord(m.bar, 1, kMenuByPosition | kMenuItemGrayed), 0);
    EXPECT_EQ(FlagsOf(m.bar, 1), kMenuItemPopup | kMenuItemGrayed); // a whole drop-down
    EXPECT_EQ(EnableMenuItemRecord(m.bar, 77, 0), -1);
}

TEST_F(UiOperationsTest, ModifyKeepsADropDownAndInsertGoesBeforeTheItem) {
    const MenuFixture m = MakeMenus();
    // The new item has neither the popup flag nor a menu handle, and the entry must still open
    // File afterwards.
    ASSERT_EQ(ModifyMenuItemRecord(m.bar, 0, kMenuByPosition, Command(0, "Datei")), 1);
    EXPECT_EQ(TextOf(m.bar, 0), "Datei");
    EXPECT_EQ(GetSubMenuRecord(m.bar, 0), m.file);
    // The id is replaced along with the text: 11 becomes 12, so the later attempt to modify 11
    // finds nothing and answers 0.
    ASSERT_EQ(ModifyMenuItemRecord(m.bar, 11, kMenuByCommand, Command(12, "Quit")), 1);
    MenuItem quit;
    GetMenuItemAt(m.file, 2, &quit);
    EXPECT_EQ(quit.commandId, 12);
    EXPECT_EQ(ModifyMenuItemRecord(m.bar, 11, kMenuByCommand, Command(13, "x")), 0);

    // By command: into the drop-down that holds it; by position: a position
    // past the end appends.
    ASSERT_EQ(InsertMenuItemRecord(m.bar, 21, kMenuByCommand, Command(40, "Plug")), 1);
    EXPECT_EQ(GetMenuItemCountRecord(m.run), 4);
    EXPECT_EQ(TextOf(m.run, 2), "Plug");
    EXPECT_EQ(TextOf(m.run, 3), "Stop");
    ASSERT_EQ(InsertMenuItemRecord(m.file, 0, kMenuByPosition, Command(41, "New")), 1);
    EXPECT_EQ(TextOf(m.file, 0), "New");
    // File holds four items by now: New, Open, the separator and Quit. Position 50 therefore
    // counts as the end.
    ASSERT_EQ(InsertMenuItemRecord(m.file, 50, kMenuByPosition, Command(42, "Last")), 1);
    EXPECT_EQ(TextOf(m.file, GetMenuItemCountRecord(m.file) - 1), "Last");
    // An unknown command gives no place to insert at, so this fails where a position past the end
    // would append.
    EXPECT_EQ(InsertMenuItemRecord(m.bar, 99, kMenuByCommand, Command(43, "x")), 0);
}

TEST_F(UiOperationsTest, EveryMenuChangeMovesTheRevisionTheBackEndWatches) {
    const MenuFixture m = MakeMenus();
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    uint64_t before = GetMenuRevision();
    // Moves the baseline on after each operation, so one change cannot cover for the next. It
    // tests for a difference and does not depend on how far the revision moves.
    const auto changes = [&](auto op) {
        op();
        const bool moved = GetMenuRevision() != before;
        before = GetMenuRevision();
        return moved;
    };
    EXPECT_TRUE(changes([&] { CheckMenuItemRecord(m.bar, 10, kMenuItemChecked); }));
    EXPECT_TRUE(changes([&] { EnableMenuItemRecord(m.bar, 10, kMenuItemGrayed); }));
    EXPECT_TRUE(changes([&] { InsertMenuItemRecord(m.bar, 10, 0, Command(5, "x")); }));
    EXPECT_TRUE(changes([&] { SetWindowMenuRecord(w, m.bar); }));
    // Alters no item, but a request to redraw the bar has to move the revision as well.
    EXPECT_TRUE(changes([&] { DrawMenuBarRecord(w); }));
    EXPECT_FALSE(changes([&] { GetMenuItemCountRecord(m.bar); }));
}

TEST_F(UiOperationsTest, APopUpMenuAnswersFromTheScriptAndPostsTheCommand) {
    const MenuFixture m = MakeMenus();
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    // With no scripted answer the menu acts as if dismissed: the result is 0 and no message is
    // posted.
    EXPECT_EQ(TrackPopupMenuRecord(m.file, 5, 5, w), 0);
    EXPECT_EQ(QueuedMessageCount(), 0u);
    ScriptPopupMenuAnswer(11);
    EXPECT_EQ(TrackPopupMenuRecord(m.file, 5, 5, w), 11);
    QueuedMessage msg;
    // The choice arrives twice, as the return value and as a queued command message with the id in
    // wparam.
    ASSERT_EQ(PeekAndRemoveMessage(&msg), 1);
    EXPECT_EQ(msg.message, Message::command);
    EXPECT_EQ(msg.wparam, 11u);
}

TEST_F(UiOperationsTest, TheSurfaceFollowsTheClientSizeAndKeepsItsSharedPixels) {
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    // This is the size of the whole window. The surface is compared with the client rectangle read
    // back, so the test need not know what the frame takes away.
    SetWindowPosition(w, kNoWindow, 0, 0, 100, 80, 0);
    MemoryBitmap* s = GetWindowSurface(w);
    ASSERT_NE(s, nullptr);
    UiRect client;
    GetClientRectRecord(w, &client);
    EXPECT_EQ(s->width, client.right);
    EXPECT_EQ(s->height, client.bottom);
    FillBitmapRect(*s, UiRect{0, 0, 10, 10}, 0xFF112233u);
    SetWindowPosition(w, kNoWindow, 0, 0, 60, 50, 0);
    // Fetched again, so the test does not lean on a pointer from before the resize.
    s = GetWindowSurface(w);
    GetClientRectRecord(w, &client);
    ASSERT_EQ(s->width, client.right);
    // Pixels lie row by row, so the index uses the new width. Pixel (9, 9) is the last one filled,
    // because the rectangle's right and bottom edges are exclusive; (10, 10) lies outside and is
    // still 0. If the rows had not been moved to the new width, the colour would sit at another
    // index.
    EXPECT_EQ(s->pixels[size_t(9 * s->width + 9)], 0xFF112233u);
    EXPECT_EQ(s->pixels[size_t(10 * s->width + 10)], 0u);
    // Neither fetching the surface nor resizing it counts as a present.
    EXPECT_EQ(GetPresentCount(w), 0);
    EXPECT_EQ(PresentWindowSurface(w, nullptr), 1);
    EXPECT_EQ(GetPresentCount(w), 1);
    EXPECT_EQ(GetWindowSurface(kNoWindow), nullptr);
    EXPECT_EQ(PresentWindowSurface(kNoWindow, nullptr), 0);
}

TEST_F(UiOperationsTest, AReportedClientSizeReachesTheWindowAsASizeMessageWhenMessagesAreTaken) {
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    ShowWindowRecord(w, kShowNormal);
    // Drops the messages from creating and showing the window, so the log holds just what the
    // reports lead to.
    gSeen.clear();
    ReportClientSize(w, 300, 200);
    EXPECT_TRUE(gSeen.empty()); // nothing is sent from inside the back end's event
    ReportWindowMoved(w, 40, 30);
    QueuedMessage msg;
    // Called for its side effect: the reported size and place are applied when a message is asked
    // for, not when they are reported.
    PeekAndRemoveMessage(&msg);
    UiRect client, outer;
    GetClientRectRecord(w, &client);
    GetWindowRectRecord(w, &outer);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    // A size message packs the width into the low word and the height into the high word, here 300
    // and 200. If several were logged, the last one decides.
    bool sized = false;
    for (const QueuedMessage& m : gSeen)
        if (m.message == Message::size)
            sized = LowWord(uintptr_t(m.lparam)) == 300 && HighWord(uintptr_t(m.lparam)) == 200;
    EXPECT_TRUE(sized);
    // The same size again sends nothing.
    gSeen.clear();
    ReportClientSize(w, 300, 200);
    PeekAndRemoveMessage(&msg);
    for (const QueuedMessage& m : gSeen)
        EXPECT_NE(m.message, Message::size);
}

// Moves merge only with a neighbour for the same window. A move for another window or a button
// press ends the run, so a press keeps its place between the moves around it.
TEST_F(UiOperationsTest, MouseMovesWaitingInARowBecomeOne) {
    WindowHandle a = CreateWindowRecord("c", "a", Proc);
    WindowHandle b = CreateWindowRecord("c", "b", Proc);
    PostMessageTo(a, Message::mouseMove, 0, PackWords(1, 1));
    PostMessageTo(a, Message::mouseMove, 0, PackWords(2, 2));
    PostMessageTo(b, Message::mouseMove, 0, PackWords(3, 3));
    PostMessageTo(a, Message::leftButtonDown, 1, PackWords(3, 3));
    PostMessageTo(a, Message::mouseMove, 0, PackWords(4, 4));
    PostMessageTo(a, Message::mouseMove, 0, PackWords(5, 5));
    std::vector<std::pair<WindowHandle, int>> moves;
    QueuedMessage msg;
    while (PeekAndRemoveMessage(&msg))
        if (msg.message == Message::mouseMove)
            moves.emplace_back(msg.window, LowWord(uintptr_t(msg.lparam)));
    // Moves 1 and 2 become 2, b keeps its own 3, and 4 and 5 become 5. The press in between keeps
    // 5 from replacing 2.
    const std::vector<std::pair<WindowHandle, int>> expected = {{a, 2}, {b, 3}, {a, 5}};
    EXPECT_EQ(moves, expected);
}

TEST_F(UiOperationsTest, APressBetweenTwoReadingsIsKeptByThePressedSinceBit) {
    EXPECT_EQ(GetKeyStateBits(kKeyEscape), 0);
    SetKeyDown(kKeyEscape, 1);
    SetKeyDown(kKeyEscape, 0); // pressed and released before anyone looked
    EXPECT_EQ(GetKeyStateBits(kKeyEscape), kKeyStatePressedSince);
    EXPECT_EQ(GetKeyStateBits(kKeyEscape), 0); // the reading cleared it
    SetKeyDown(kKeyTab, 1);
    // The first reading gives both bits and takes the second away, so a key held down reads as
    // down alone from then on.
    EXPECT_EQ(GetKeyStateBits(kKeyTab), kKeyStateDown | kKeyStatePressedSince);
    SetKeyDown(kKeyTab, 1); // auto-repeat is no new press
    EXPECT_EQ(GetKeyStateBits(kKeyTab), kKeyStateDown);
    // Keys run from 0 to kKeyCount - 1; outside that range the answer is 0.
    EXPECT_EQ(GetKeyStateBits(-1), 0);
    EXPECT_EQ(GetKeyStateBits(kKeyCount), 0);
}

TEST_F(UiOperationsTest, ADropCarriesItsPathsAndPointUntilFinished) {
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    // The second path has a blank and a letter outside ASCII, so the comparison below shows that
    // its bytes come back unchanged.
    const std::vector<std::string> paths = {"/tmp/a.nc", "/tmp/b ü.ttl"};
    const uintptr_t drop = PostDroppedFiles(w, paths, 12, 34);
    // Zero means the drop was refused, as for the missing window at the end of this test.
    ASSERT_NE(drop, 0u);
    QueuedMessage msg;
    ASSERT_EQ(PeekAndRemoveMessage(&msg), 1);
    EXPECT_EQ(msg.message, Message::dropFiles);
    EXPECT_EQ(msg.wparam, drop);
    EXPECT_EQ(GetDroppedFileCount(drop), 2);
    EXPECT_EQ(GetDroppedFile(drop, 1), paths[1]);
    // Two paths have the indexes 0 and 1, so 2 is past the end and gives an empty text.
    EXPECT_EQ(GetDroppedFile(drop, 2), "");
    int x = 0, y = 0;
    EXPECT_EQ(GetDropPoint(drop, &x, &y), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    FinishDrop(drop);
    // A finished drop answers -1, which no real file count can be.
    EXPECT_EQ(GetDroppedFileCount(drop), -1);
    EXPECT_EQ(PostDroppedFiles(kNoWindow, paths, 0, 0), 0u);
}

TEST_F(UiOperationsTest, CursorCaptureAndClipboardKeepWhatWasLastSet) {
    WindowHandle w = CreateWindowRecord("c", "t", Proc);
    // The setters answer the previous value; the arrow is what a reset model starts with.
    EXPECT_EQ(SetCursorShapeRecord(kCursorShapeWait), kCursorShapeArrow);
    EXPECT_EQ(GetCursorShapeRecord(), kCursorShapeWait);
    EXPECT_EQ(SetCaptureRecord(w), kNoWindow);
    EXPECT_EQ(GetCaptureRecord(), w);
    ReleaseCaptureRecord();
    EXPECT_EQ(GetCaptureRecord(), kNoWindow);
    SetCaptureRecord(w);
    DestroyWindowRecord(w);
    EXPECT_EQ(GetCaptureRecord(), kNoWindow); // a gone window holds no capture

    WindowHandle v = CreateWindowRecord("c", "v", Proc);
    SetWindowPosition(v, kNoWindow, 100, 50, 200, 200, 0);
    // The pointer is placed in screen coordinates and read back relative to the window: 150 - 100
    // gives 50 and 120 - 50 gives 70.
    WarpPointerTo(150, 120);
    int x = 0, y = 0;
    GetCursorClientPosition(v, &x, &y);
    EXPECT_EQ(x, 150 - 100);
    EXPECT_EQ(y, 120 - 50);

    SetClipboardTextRecord("G01 X10");
    EXPECT_EQ(GetClipboardTextRecord(), "G01 X10");
    // The clipboard holds text at this point, so the answer is 0 even with no place to write an
    // image.
    EXPECT_EQ(GetClipboardImageRecord(nullptr), 0);
    MemoryBitmap image;
    CreateMemoryBitmap(image, 3, 2);
    // Index 4 in a bitmap three pixels wide is row 1, column 1.
    image.pixels[4] = 0xFFABCDEFu;
    ASSERT_EQ(SetClipboardImageRecord(image), 1);
    MemoryBitmap back;
    ASSERT_EQ(GetClipboardImageRecord(&back), 1);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.pixels[4], 0xFFABCDEFu);
    EXPECT_EQ(GetClipboardTextRecord(), ""); // the image replaced the text
    EXPECT_EQ(SetClipboardImageRecord(MemoryBitmap{}), 0);
}

// A back end that records what the model told it and answers boxes.
struct Recorded {
    std::vector<std::string> events;
    // Counted apart, so the event lists compared below have no entry for a wait.
    int waits = 0;
};
// Global because the back end is a table of plain functions, which can carry no state of their
// own.
Recorded gRecorded;

void RecordCreated(WindowHandle) {
    gRecorded.events.push_back("created");
}
void RecordDestroyed(WindowHandle) {
    gRecorded.events.push_back("destroyed");
}
void RecordShown(WindowHandle, int visible, int) {
    gRecorded.events.push_back(visible ? "shown" : "hidden");
}
void RecordResized(WindowHandle, int w, int h) {
    gRecorded.events.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
}
void RecordTitle(WindowHandle, const std::string& t) {
    gRecorded.events.push_back("title " + t);
}
// Records the right and bottom edges, which equal the size when the rectangle starts at 0, 0.
void RecordPresent(WindowHandle, const UiRect& r) {
    gRecorded.events.push_back("present " + std::to_string(r.right) + "x" +
                               std::to_string(r.bottom));
}
// Waiting with nothing to come: the user closes the window.
WindowHandle gCloseOnWait = kNoWindow;
void RecordWait(int) {
    ++gRecorded.waits;
    if (gCloseOnWait != kNoWindow) PostMessageTo(gCloseOnWait, Message::close, 0, 0);
    // Disarmed after one use, so a further wait would post nothing more.
    gCloseOnWait = kNoWindow;
}
void RecordPoll() {
    gRecorded.events.push_back("poll");
}
int AnswerYes(WindowHandle, const std::string& text, const std::string&, unsigned) {
    gRecorded.events.push_back("box " + text);
    return kMessageBoxAnswerYes;
}
void Ignore(int) {}
void IgnoreWarp(int, int) {}
void IgnoreText(const std::string&) {}
void IgnoreImage(const MemoryBitmap&) {}
int NoText(std::string*) {
    return 0;
}

// Filled by position, so the order must follow UiBackend's members. Entries with the same
// signature, such as RecordCreated and RecordDestroyed, could be swapped without an error from the
// compiler.
const UiBackend kRecordingBackend = {RecordCreated, RecordDestroyed, RecordShown, RecordResized,
                                     RecordTitle,   RecordPresent,   RecordWait,  RecordPoll,
                                     AnswerYes,     nullptr,         Ignore,      IgnoreWarp,
                                     IgnoreText,    IgnoreImage,     NoText};

TEST_F(UiOperationsTest, ABackEndIsToldOfWindowsAndWaitsWhereHeadlessWouldGiveUp) {
    gRecorded = Recorded{};
    WindowHandle before = CreateWindowRecord("c", "old", Proc);
    SetUiBackend(&kRecordingBackend);
    EXPECT_EQ(GetUiBackend(), &kRecordingBackend);
    // A window that existed already is announced with its size and title.
    ASSERT_GE(gRecorded.events.size(), 3u);
    EXPECT_EQ(gRecorded.events[0], "created");
    EXPECT_EQ(gRecorded.events[2], "title old");
    gRecorded.events.clear();

    // Created without a title, and the expected list has no title entry until SetWindowTitle gives
    // one.
    WindowHandle w = CreateWindowRecord("c", "", Proc);
    SetWindowPosition(w, kNoWindow, 0, 0, 120, 100, kPosShowWindow);
    SetWindowTitle(w, "VELMOR");
    SetWindowTitle(w, "VELMOR"); // unchanged: not told again
    PresentWindowSurface(w, nullptr);
    PollInput();
    EXPECT_EQ(ShowMessageBox(w, "Save?", "c", kMessageBoxYesNo), kMessageBoxAnswerYes);
    UiRect client;
    GetClientRectRecord(w, &client);
    const std::string size = std::to_string(client.right) + "x" + std::to_string(client.bottom);
    const std::vector<std::string> expected = {
        "created", "size " + size, "shown", "title VELMOR", "present " + size, "poll", "box Save?"};
    EXPECT_EQ(gRecorded.events, expected);

    // With nothing left to take, the loop waits for the user instead of ending.
    DestroyWindowRecord(before);
    QueuedMessage waiting;
    // Messages still waiting must go first, or GetMessageRecord would answer with one of them at
    // once and not reach the wait.
    while (PeekAndRemoveMessage(&waiting))
        DispatchMessageRecord(waiting); // the paint validates
    gRecorded.events.clear();
    gCloseOnWait = w;
    QueuedMessage msg;
    // The queue is empty, so the loop calls RecordWait, which posts the close message that this
    // call then returns.
    ASSERT_EQ(GetMessageRecord(&msg), 1);
    EXPECT_EQ(gRecorded.waits, 1);
    EXPECT_EQ(msg.message, Message::close);
    // Proc passes the close on to DefaultWindowProc, and that is what destroys the window.
    DispatchMessageRecord(msg);
    EXPECT_EQ(IsWindowRecord(w), 0);
    // Input was polled before the queue was looked at.
    const std::vector<std::string> polledThenDestroyed = {"poll", "destroyed"};
    EXPECT_EQ(gRecorded.events, polledThenDestroyed);
}

// A modal loop keeps the timers firing while something waits for an answer.
int gTicks = 0;
// Counts timers that reach the procedure, so one that is queued but not dispatched does not count.
intptr_t TickingProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::timer) ++gTicks;
    return DefaultWindowProc(window, message, wparam, lparam);
}

TEST_F(UiOperationsTest, TheModalLoopDispatchesTimersAndPostedMessages) {
    gTicks = 0;
    WindowHandle w = CreateWindowRecord("c", "t", TickingProc);
    SetTimerRecord(w, 1, kMinimumTimerPeriod);
    // Ends at three ticks or after 50 pumps, so a loop that fires no timer fails the test and does
    // not hang it. One pump may bring several ticks, hence the "at least" below.
    for (int i = 0; i < 50 && gTicks < 3; ++i)
        PumpModalLoop(100);
    EXPECT_GE(gTicks, 3);
}

} // namespace
