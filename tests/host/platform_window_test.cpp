// The real Qt window, surface and SDL sound buffer, under the offscreen platform and SDL's dummy driver.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <SDL.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

#include "archive/zip_reader.h"
#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "host/config_file.h"
#include "host/platform/platform.h"
#include "host/platform/platform_internal.h"
#include "platform_qt.h"

// Qt's own path of a key press through the shortcuts (menu mnemonics among them): true when a shortcut
// took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

// Exercises the real window, display surface, keyboard path and sound buffer through the
// PlatformWindow, PlatformDisplay and PlatformAudio hooks. The fixture creates the window and a
// windowed display before each test; tests then send Qt events or call hooks and read the result
// from PlatformWindowObject, PlatformBackSurface and PlatformFrontPicture. To watch commands
// without running them, a test puts RecordCommand in place of AppWindowProc, as the window's
// Procedure for menu clicks or as AppAcceleratorTarget for keys. Commands is shared by the whole
// process, so a test clears it before recording. A change of render mode or pixel format takes
// effect only after DisplayClose and a new open.
std::vector<int> Commands;
// Keeps the first argument of a Command message, which is the command's number, and ignores other
// messages. It returns 0 and changes no program state, so a recorded command has no side effects
// on the test.
long RecordCommand(AppMessage message, long first, long) {
    if (message == AppMessage::Command) Commands.push_back(static_cast<int>(first));
    return 0;
}

class PlatformWindowTest : public testing::Test {
  protected:
    // The globals are set before the window and display exist because opening reads them: render
    // mode 0 gives the 320 by 240 picture that later tests count on. A failed ASSERT here skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        StartRealPlatform();
        AppInstallMessageHook();
        CurrentMachine = MachineKind::None;
        FullScreen = 0;
        CurrentRenderMode = 0;
        ASSERT_TRUE(AppCreateMainWindow());
        ASSERT_EQ(DisplayOpenWindowed(), 1);
    }
    void TearDown() override {
        // Tests that record accelerator keys leave RecordCommand installed, so the real procedure
        // is put back here.
        AppAcceleratorTarget = AppWindowProc;
        DisplayClose();
        AppDestroyWindow();
        // Events still queued by the destroyed window are pumped while the platform hooks are in
        // place; PlatformResetHooks below takes them away.
        PlatformWindow.PumpMessages();
        // The lock test ends with format 1 selected, and the next window has to start from format
        // 0 again.
        PlatformSetSurfaceFormat(0);
        PlatformUninstall();
        PlatformResetHooks();
        HostDialogs = {};
    }
};

TEST_F(PlatformWindowTest, TheClientAreaIsExactlyThePictureAndTheWindowCannotBeResized) {
    PlatformMainWindow* window = PlatformWindowObject;
    ASSERT_NE(window, nullptr);
    // Mode 0 is 320 by 240, modes 1 and 3 are both 640 by 480. The display is closed and reopened
    // for each, since the picture and the back surface get their size on opening.
    for (auto [mode, width, height] : {std::tuple{0, 320, 240}, {1, 640, 480}, {3, 640, 480}}) {
        CurrentRenderMode = static_cast<uint8_t>(mode);
        DisplayClose();
        ASSERT_EQ(DisplayOpenWindowed(), 1);
        PlatformWindow.PumpMessages();
        EXPECT_EQ(window->Picture->size(), QSize(width, height));
        // Equal minimum and maximum sizes are how Qt fixes a window's size; the missing maximize
        // button closes the other way to resize it.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(PlatformBackSurface.size(), QSize(width, height));
    }
    EXPECT_EQ(window->menuBar()->actions().size(), 7);
    EXPECT_EQ(window->Popup->actions().size(), 8); // the title line and the seven menus, shared
    // Popup entry 1 matches menu bar entry 0 because the title line takes entry 0. Both must
    // return the same QMenu object, so a check mark or a disabled item shows in both places
    // without a second update.
    EXPECT_EQ(window->Popup->actions()[1]->menu(), window->menuBar()->actions()[0]->menu());
}

TEST_F(PlatformWindowTest, CheckMarksAndDisabledItemsShowInTheMenus) {
    PlatformMainWindow* window = PlatformWindowObject;
    AppCheckAllMenus();
    // Render mode is 0 from SetUp, so the check goes to Normal and not to TV.
    EXPECT_TRUE(window->Actions.at(kCmdRenderNormal)->isChecked());
    EXPECT_FALSE(window->Actions.at(kCmdRenderTv)->isChecked());
    EXPECT_TRUE(window->Actions.at(kCmdLoadSegaCd)->isEnabled());
    PlatformWindow.SetMenuEnabled(kCmdLoadSegaCd, false);
    EXPECT_FALSE(window->Actions.at(kCmdLoadSegaCd)->isEnabled());
    PlatformWindow.SetMenuEnabled(kCmdLoadSegaCd, true);
    EXPECT_TRUE(window->Actions.at(kCmdLoadGenesis)->isEnabled());
    // Only the items that get a check mark show a check box.
    for (int command : {kCmdLoadGenesis, kCmdExit, kCmdAbout, kCmdConfiguration})
        EXPECT_FALSE(window->Actions.at(command)->isCheckable()) << command;
    // One command of each kind that carries a mark: a render mode, a state slot, a drive and a
    // plain switch.
    for (int command : {kCmdRenderTv, kCmdStateSlotFirst, kCmdDriveFirst, kCmdAlternateTiming})
        EXPECT_TRUE(window->Actions.at(command)->isCheckable()) << command;
    EXPECT_EQ(window->menuBar()->actions()[0]->text(), QStringLiteral("&File"));
    // Building the drive menu fills the first entry with its "None" choice, whose ampersand is a
    // real mnemonic, unlike the one in a drive's name below.
    AppBuildDriveMenu();
    EXPECT_EQ(window->Actions.at(kCmdDriveFirst)->text(), QStringLiteral("&None"));
    // The drive menu's items carry the drives' names; unused ones are hidden.
    PlatformWindow.SetMenuText(kCmdDriveFirst + 1, "0:1:0 R&D CD");
    // A single ampersand in a Qt action's text marks a mnemonic and is not drawn. The hook
    // therefore doubles it, so that the drive name "R&D" reads as written.
    EXPECT_EQ(window->Actions.at(kCmdDriveFirst + 1)->text(), QStringLiteral("0:1:0 R&&D CD"));
    // A null text means the entry has no drive, and hides it instead of leaving an empty line.
    PlatformWindow.SetMenuText(kCmdDriveFirst + 2, nullptr);
    EXPECT_FALSE(window->Actions.at(kCmdDriveFirst + 2)->isVisible());
    // A click sends the command; the check mark stays the host's.
    Commands.clear();
    // A menu click goes through the window's own Procedure, not through AppAcceleratorTarget, so
    // the recorder is put there. TearDown does not undo this, hence the reset right after the
    // click.
    window->Procedure = RecordCommand;
    // Qt toggles a checkable action by itself when it is triggered. The window has to undo that
    // toggle, because only the host decides which mark is set; with the recorder in place nobody
    // changes the render mode, so TV must end unchecked.
    window->Actions.at(kCmdRenderTv)->trigger();
    window->Procedure = AppWindowProc;
    EXPECT_EQ(Commands, std::vector<int>{kCmdRenderTv});
    EXPECT_FALSE(window->Actions.at(kCmdRenderTv)->isChecked());
}

TEST_F(PlatformWindowTest, AltWithAMenusLetterOpensItAndAltGStaysTheGameGenie) {
    PlatformMainWindow* window = PlatformWindowObject;
    // Qt matches window shortcuts against the active window and the focus widget, so both are
    // settled and the events pumped before a key is tried.
    window->activateWindow();
    window->setFocus();
    PlatformWindow.PumpMessages();
    ASSERT_EQ(QApplication::focusWidget(), window);
    QMenu* file = window->menuBar()->actions()[0]->menu();
    // The return value tells whether a shortcut took the key; Alt+F does so through the mnemonic
    // in "&File". The menu itself is looked at after a pump.
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(window, 0, Qt::Key_F, Qt::AltModifier, QStringLiteral("f")));
    PlatformWindow.PumpMessages();
    EXPECT_TRUE(file->isVisible()) << "Alt+F opens File";
    // An open popup changes the context in which Qt looks up shortcuts, so the menu is closed and
    // the events pumped before the next keys.
    file->close();
    PlatformWindow.PumpMessages();
    // An accelerator's key is never a menu's: the window takes it.
    EXPECT_FALSE(qt_sendShortcutOverrideEvent(window, 0, Qt::Key_G, Qt::AltModifier, QStringLiteral("g")));
    // The letter alone is not enough: with Ctrl instead of Alt, F opens no menu and goes on to the
    // window.
    EXPECT_FALSE(qt_sendShortcutOverrideEvent(window, 0, Qt::Key_F, Qt::ControlModifier, QString()));
}

TEST_F(PlatformWindowTest, TheMainWindowHasTheFocusBackWhenADialogCloses) {
    PlatformMainWindow* window = PlatformWindowObject;
    window->activateWindow();
    PlatformWindow.PumpMessages();
    ASSERT_EQ(QApplication::activeWindow(), window);
    QWidget* shown = nullptr;
    // MessageBox runs its own event loop and returns only after the box closes, so the closing is
    // scheduled beforehand. The timer fires inside that loop, which also keeps the captured
    // reference to shown valid.
    QTimer::singleShot(50, [&shown] {
        shown = QApplication::activeModalWidget();
        if (shown) shown->close();
    });
    PlatformWindow.MessageBox("text", "caption", true, false);
    ASSERT_NE(shown, nullptr);
    // Activation and focus changes travel as events that can cause further events, so one pump
    // might end too early.
    for (int i = 0; i < 5; ++i)
        PlatformWindow.PumpMessages();
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(QApplication::focusWidget(), window);
}

// Turns an accelerator table's key code into the Qt key that a real press would carry, by keeping
// the offset within each range: 'C' is Key_A + 2, and 0x73 is Key_F1 + 3, which is F4. Whatever
// matches no branch becomes Tab, so an accelerator on a new kind of key needs its own branch here.
Qt::Key QtKeyOf(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (virtualKey - 'A'));
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (virtualKey - '0'));
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - 0x70));
    if (virtualKey == 0x1B) return Qt::Key_Escape;
    return Qt::Key_Tab;
}

TEST_F(PlatformWindowTest, EveryAcceleratorKeyReachesItsCommandThroughTheWindow) {
    Commands.clear();
    AppAcceleratorTarget = RecordCommand;
    std::vector<int> expected;
    // Walks the program's own accelerator table, so new entries are covered without a change here.
    // Each entry is sent as a press and a release, and its command is noted in the same order.
    for (const AppAccelerator& a : AppAccelerators) {
        Qt::KeyboardModifiers modifiers;
        if (a.Modifiers & kAppKeyShift) modifiers |= Qt::ShiftModifier;
        if (a.Modifiers & kAppKeyControl) modifiers |= Qt::ControlModifier;
        if (a.Modifiers & kAppKeyAlt) modifiers |= Qt::AltModifier;
        // Shift+Tab arrives as the back-tab key.
        Qt::Key key = QtKeyOf(a.Key);
        if (key == Qt::Key_Tab && (a.Modifiers & kAppKeyShift)) key = Qt::Key_Backtab;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(PlatformWindowObject, &press);
        QApplication::sendEvent(PlatformWindowObject, &release);
        expected.push_back(a.Command);
    }
    // Comparing whole lists shows that each press sent exactly one command, in order, and that the
    // releases sent none.
    EXPECT_EQ(Commands, expected);
    // A key that is no accelerator sends nothing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
    QApplication::sendEvent(PlatformWindowObject, &press);
    EXPECT_EQ(Commands.size(), expected.size());
}

TEST_F(PlatformWindowTest, DuringAGameAShortcutIsJudgedByTheCtrlKeyHeld) {
    // X11 key codes: left Ctrl 37, right Ctrl 105 (pad 2's Start by default), A 38, M 58.
    ConfigSetDefaults();
    Commands.clear();
    AppAcceleratorTarget = RecordCommand;
    // Qt gives both Ctrl keys the same key value, Key_Control. Only the native scan code, the
    // fourth argument, tells left from right, so each event carries one.
    auto send = [](QEvent::Type type, int key, quint32 native) {
        QKeyEvent event(type, key, Qt::ControlModifier, native, 0, 0);
        QApplication::sendEvent(PlatformWindowObject, &event);
    };
    // The Ctrl press comes first and its release last, so the window can remember which Ctrl is
    // down when the letter arrives.
    auto chord = [&](quint32 control, int key, quint32 native) {
        send(QEvent::KeyPress, Qt::Key_Control, control);
        send(QEvent::KeyPress, key, native);
        send(QEvent::KeyRelease, key, native);
        send(QEvent::KeyRelease, Qt::Key_Control, control);
    };
    CurrentMachine = MachineKind::Genesis;
    // While a game runs, the right Ctrl belongs to pad 2, so holding it as Start and pressing A
    // must not load another game.
    chord(105, Qt::Key_A, 38);
    EXPECT_TRUE(Commands.empty());
    // The left Ctrl is bound to no pad by default, so its shortcuts keep working during a game.
    chord(37, Qt::Key_M, 58);
    EXPECT_EQ(Commands, std::vector<int>{kCmdLoadMasterSystem});
    // Without a game there is no pad to protect, and the chord refused above now sends its
    // command. Commands was not cleared in between, so the list holds both.
    CurrentMachine = MachineKind::None;
    chord(105, Qt::Key_A, 38);
    EXPECT_EQ(Commands, (std::vector<int>{kCmdLoadMasterSystem, kCmdLoadGameGear}));
}

TEST_F(PlatformWindowTest, ARealKeyRunsItsCommand) {
    // No recorder is installed here, so the key goes all the way through AppWindowProc. Starting
    // from slot 0 tests the wrap: the key leads to slot 9, not below zero.
    StateSlot = 0;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(PlatformWindowObject, &press);
    EXPECT_EQ(StateSlot, 9);
    EXPECT_STREQ(AppLastMessage, "State Slot 9 Selected");
}

TEST_F(PlatformWindowTest, TheBackSurfaceIsLockedAsPointerAndPitchInEitherFormat) {
    for (uint8_t format : {uint8_t{0}, uint8_t{1}}) {
        // The format is read when the display opens, so it is set first and the display reopened.
        // Format 0 gives Qt's 5-6-5 layout, format 1 its 5-5-5 layout.
        PlatformSetSurfaceFormat(format);
        DisplayClose();
        ASSERT_EQ(DisplayOpenWindowed(), 1);
        EXPECT_EQ(DisplayFormat, format);
        EXPECT_EQ(PlatformBackSurface.format(), format ? QImage::Format_RGB555 : QImage::Format_RGB16);
        uint16_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(PlatformDisplay.Lock(&pixels, &pitch));
        EXPECT_FALSE(PlatformDisplay.Lock(&pixels, &pitch)); // locked once at a time
        // The pitch counts bytes: 320 pixels of two bytes need 640, and a row may be padded to
        // more.
        EXPECT_GE(pitch, 640);
        pixels[0] = 0x1234;
        PlatformDisplay.Unlock();
        // Reading the value back unchanged shows that Lock hands out the surface's own memory, not
        // a converted copy.
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(PlatformBackSurface.constBits())[0], 0x1234);
    }
}

// The window shows the back surface as last blitted, without a copy of it; a part of the surface is shown
// on its own, and a closed surface leaves the last frame on the screen.
TEST_F(PlatformWindowTest, TheWindowShowsTheLastBlittedFrameUntilTheNext) {
    // Fills the surface so that neighbouring columns differ, which lets a shift of a few pixels be
    // noticed. Pitch is in bytes and the pointer steps in 16-bit pixels, so a row is pitch / 2
    // entries long: 320 for a pitch of 640.
    const auto draw = [](uint16_t value) {
        uint16_t* pixels = nullptr;
        int32_t pitch = 0;
        ASSERT_TRUE(PlatformDisplay.Lock(&pixels, &pitch));
        for (int y = 0; y < PlatformBackSurface.height(); ++y)
            for (int x = 0; x < PlatformBackSurface.width(); ++x)
                pixels[y * (pitch / 2) + x] = static_cast<uint16_t>(value + x);
        PlatformDisplay.Unlock();
    };
    // Renders the picture widget as the user would see it, in one fixed format, so that two frames
    // can be compared whatever the surface's format is.
    const auto shown = [] {
        return PlatformWindowObject->Picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    DisplayClose();
    ASSERT_EQ(DisplayOpenWindowed(), 1);
    const int32_t whole[4] = {0, 0, PlatformBackSurface.width(), PlatformBackSurface.height()};
    draw(0x0800);
    ASSERT_TRUE(PlatformDisplay.Blit(whole));
    const QImage first = shown();
    EXPECT_EQ(first.pixel(5, 0), PlatformBackSurface.pixel(5, 0));
    // The four numbers are left, top, right and bottom, with right and bottom excluded: 202 - 2
    // gives a width of 200. Pixel 3 of the part is then pixel 5 of the surface.
    const int32_t part[4] = {2, 0, 202, 100};
    ASSERT_TRUE(PlatformDisplay.Blit(part));
    EXPECT_EQ(PlatformFrontPicture.size(), QSize(200, 100));
    EXPECT_EQ(PlatformFrontPicture.pixel(3, 0), PlatformBackSurface.pixel(5, 0));
    // The whole surface is shown again before closing, because the last blit was only a part and
    // the frame left on the screen is compared with the first one.
    ASSERT_TRUE(PlatformDisplay.Blit(whole));
    DisplayClose();
    EXPECT_EQ(shown(), first);
    ASSERT_EQ(DisplayOpenWindowed(), 1);
    // A new base value changes the picture, so an equal grab would mean the window is stuck on the
    // old frame.
    draw(0x1000);
    ASSERT_TRUE(PlatformDisplay.Blit(whole));
    EXPECT_NE(shown(), first);
}

TEST_F(PlatformWindowTest, TheIdleMachineShowsStaticInTheWindow) {
    AppSelectMachine(MachineKind::None, 0, 1, 1);
    ASSERT_TRUE(AppStaticNoise) << "the stored archive holds no TV static";
    AppPresentFrame();
    // Samples every third pixel in both directions and counts distinct colours. Noise easily gives
    // 16, while a blank or single-coloured picture gives one.
    std::set<QRgb> colours;
    for (int y = 0; y < PlatformFrontPicture.height(); y += 3)
        for (int x = 0; x < PlatformFrontPicture.width(); x += 3)
            colours.insert(PlatformFrontPicture.pixel(x, y));
    EXPECT_GE(colours.size(), 16u);
    AppShutdownMachine();
}

TEST_F(PlatformWindowTest, FullScreenHidesTheMenuAndWindowedBringsItBack) {
    PlatformMainWindow* window = PlatformWindowObject;
    // The open display is closed before the other kind is opened, in both directions; the window
    // object stays the same throughout.
    DisplayClose();
    ASSERT_EQ(DisplayOpenFullScreen(), 1);
    EXPECT_EQ(FullScreen, 1);
    EXPECT_FALSE(window->menuBar()->isVisible());
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    DisplayClose();
    ASSERT_EQ(DisplayOpenWindowed(), 1);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_TRUE(window->menuBar()->isVisible());
    EXPECT_EQ(window->Picture->size(), QSize(320, 240));
}

// The play cursor moves on with the clock between the device's calls, never past what the device has
// taken (the write cursor), and stands still while the device is stopped.
TEST_F(PlatformWindowTest, TheSoundBufferPlaysAndItsCursorsMove) {
    ASSERT_TRUE(PlatformAudio.Open(44100, 23520));
    // Both start at 1 so that the zeros expected below must have been written by Cursors.
    uint32_t play = 1, write = 1;
    ASSERT_TRUE(PlatformAudio.Cursors(&play, &write));
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    PlatformAudio.Play();
    // Waits up to about a second, 100 steps of 10 ms, for the device to start, and goes on as soon
    // as the cursor has moved.
    for (int i = 0; i < 100 && play == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PlatformAudio.Cursors(&play, &write);
    }
    EXPECT_GT(play, 0u);
    EXPECT_LT(play, 23520u);
    // A sample pair is four bytes, and the cursor must never point into the middle of one.
    EXPECT_EQ(play % 4, 0u);
    // Sampled often, the cursor takes steps far finer than the device's period of 512 pairs.
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
        PlatformAudio.Cursors(&play, &write);
        // The buffer is a ring, so the distance is taken around its end when write has wrapped:
        // play 23000 and write 400 are 400 + 23520 - 23000 = 920 bytes apart. One device period,
        // 2048 bytes, is the most it may be.
        EXPECT_LE((play <= write ? write - play : write + 23520 - play), 512u * 4);
        seen.insert(play);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The samples span at least 100 ms, about 4410 pairs or nine device periods. A cursor that
    // moved only with the device's calls would show about nine positions in that time, not more
    // than fifty.
    EXPECT_GT(seen.size(), 50u);
    PlatformAudio.Stop();
    // A period of 512 pairs lasts about 12 ms at 44100 Hz, so 30 ms is enough to play out what the
    // device had taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t stoppedPlay = 0, stoppedWrite = 0;
    PlatformAudio.Cursors(&stoppedPlay, &stoppedWrite);
    EXPECT_EQ(stoppedPlay, stoppedWrite); // it has played all it took
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PlatformAudio.Cursors(&play, &write);
    EXPECT_EQ(play, stoppedPlay);
    PlatformAudio.Play();
    std::vector<uint8_t> segment(2940, 7);
    // The buffer is eight segments of 2940 bytes. The last one starts at 20580 and ends exactly at
    // 23520, which is allowed; one byte later it would run over the end, and Write refuses instead
    // of wrapping.
    EXPECT_TRUE(PlatformAudio.Write(7 * 2940, segment.data(), 2940));
    EXPECT_FALSE(PlatformAudio.Write(7 * 2940 + 1, segment.data(), 2940)); // past the end
    PlatformAudio.Stop();
    PlatformAudio.Close();
    EXPECT_FALSE(PlatformAudio.Cursors(&play, &write));
}

TEST_F(PlatformWindowTest, TheAboutSoundOfTheStoredArchivePlaysAndStops) {
    // The caller owns the loaded entry and frees it with std::free at the end, after the last call
    // that stops the sound.
    uint8_t* sound = ZipLoadEntry("TALO.WAV", nullptr);
    ASSERT_TRUE(sound) << "the stored archive holds no TALO.WAV";
    const uint32_t length = ZipEntrySize("TALO.WAV", nullptr);
    EXPECT_EQ(length, 16506u);
    PlatformPlayWav(sound, length);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A null image stops the sound that is playing.
    PlatformPlayWav(nullptr, 0);
    // Forty bytes are fewer than the 44 that a plain WAV header takes, so no samples can follow.
    PlatformPlayWav(sound, 40); // a cut-off image is refused without a sound
    PlatformPlayWav(nullptr, 0);
    std::free(sound);
}

TEST_F(PlatformWindowTest, TheHostDialogHooksAreInstalled) {
    // TearDown empties HostDialogs after each test, so this also shows that SetUp installs all
    // five hooks anew.
    EXPECT_NE(HostDialogs.ChooseOpenFile, nullptr);
    EXPECT_NE(HostDialogs.ChooseSaveFile, nullptr);
    EXPECT_NE(HostDialogs.ChooseFolder, nullptr);
    EXPECT_NE(HostDialogs.MessageBox, nullptr);
    EXPECT_NE(HostDialogs.ChooseOne, nullptr);
}

} // namespace
