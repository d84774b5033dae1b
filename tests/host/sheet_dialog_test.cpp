// The configuration sheet on Qt under the offscreen platform: Cancel and OK, browsing, Apply and the
// pages that were shown, and a key capture through the real capture window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstring>

#include "common/host_dialogs.h"
#include "host/config_file.h"
#include "host/config_sheet.h"
#include "host/input.h"
#include "host/input_capture.h"
#include "host/platform/platform_input_install.h"
#include "host/platform/platform_property_sheet.h"
#include "host/settings.h"
#include "platform_qt.h"

namespace {

// Works the real property sheet and checks the global settings that its pages load and store.
// Tests either build a PlatformPropertySheet and click its controls directly, or call
// ConfigShowPropertySheet, which blocks until the sheet closes; in that case the user's actions
// are queued on timers first and run inside the sheet's event loop. The capture tests nest one
// loop deeper: a click on a capture button returns only when the capture window is gone, while a
// repeating timer feeds it keys. Settings that a test presets must be in place before the sheet
// opens.
class SheetDialogTest : public testing::Test {
  protected:
    // The platform comes up first, then its input hooks, and the defaults are loaded before input
    // is opened. Every test thus starts from the same key bindings and paths, whatever the one
    // before it left in the globals.
    void SetUp() override {
        StartRealPlatform();
        PlatformInstallInput();
        ConfigSetDefaults();
        ASSERT_EQ(InputOpen(), 1u);
    }
    void TearDown() override {
        InputClose();
        HostDialogs = {};
    }
};

TEST_F(SheetDialogTest, TheSheetOpensOnTheFirstPageAndCancelChangesNothing) {
    std::strcpy(SMSUSABIOS, "/bios/usa.sms");
    // A zero timer fires once the event loop runs, which here is the sheet's own loop inside
    // ConfigShowPropertySheet. The sheet is found there as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<PlatformPropertySheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "Talo Configuration");
        ASSERT_EQ(sheet->Pages()->count(), 4);
        EXPECT_EQ(sheet->Pages()->currentIndex(), 0);
        EXPECT_EQ(sheet->Pages()->tabText(3), "Controllers");
        EXPECT_EQ(sheet->Text(0, 0)->text(), "/bios/usa.sms");
        // Both kinds of edit, a typed path and a clicked check box, stay in the controls until a
        // page is stored, so Cancel has nothing to undo for them.
        sheet->Text(0, 0)->setText("/elsewhere.sms");
        sheet->Check(0, 3)->click();
        sheet->CancelButton()->click();
    });
    ConfigShowPropertySheet();
    EXPECT_STREQ(SMSUSABIOS, "/bios/usa.sms");
    EXPECT_EQ(SMSBIOSDisable, 0);
}

// Kept outside the test because the hook's lambda captures nothing and could not reach a local
// variable.
const char* Chosen = "/bios/boot.bin";
TEST_F(SheetDialogTest, ABrowsedPathStaysWhenTheSheetIsCancelled) {
    HostDialogs.ChooseOpenFile = [](const char*, const char*, const char*, char* path, size_t) {
        std::strcpy(path, Chosen);
        return true;
    };
    PlatformPropertySheet sheet(nullptr);
    sheet.Pages()->setCurrentIndex(1);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    // Browsing differs from typing: the chosen path goes into the setting at once and not only
    // into the field. This is why GenesisBIOS holds it after Cancel.
    sheet.BrowseButton(1, 3)->click();
    EXPECT_EQ(sheet.Text(1, 3)->text(), "/bios/boot.bin");
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.CancelButton()->click();
    EXPECT_STREQ(GenesisBIOS, "/bios/boot.bin");
}

TEST_F(SheetDialogTest, ApplyStoresOnlyThePagesThatWereShown) {
    CDReadAhead = 3; // a page that stored it would make it 8
    // A type for which the list has no entry. It has to survive both an Apply without the
    // controllers page and, later, an OK with it.
    Joystick2Type = 7;
    PlatformPropertySheet sheet(nullptr);
    // Building the sheet opens page 0 only; the others are opened when they are first shown. Apply
    // and OK pass over unopened pages, whose controls were never loaded and would overwrite good
    // settings.
    EXPECT_TRUE(sheet.PageOpened(0));
    EXPECT_FALSE(sheet.PageOpened(2));
    sheet.Check(0, 1)->click();
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    // Showing page 1 loads it from the settings, so its edits below count in the Apply.
    sheet.Pages()->setCurrentIndex(1);
    sheet.Text(1, 0)->setText("/saves/srm");
    sheet.Check(1, 0)->click();
    sheet.ApplyButton()->click();
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_STREQ(SRMFiles, "/saves/srm");
    EXPECT_EQ(AutoChecksums, 1);
    EXPECT_EQ(SMSSpriteLimitDisable, 1);
    // Still 3, which proves that page 2 was not stored: it has no choice for 3 and would have
    // written 8.
    EXPECT_EQ(CDReadAhead, 3u);
    EXPECT_EQ(Joystick2Type, 7);

    sheet.Pages()->setCurrentIndex(2);
    // The choices stand for 1, 2, 4 and 8, so a setting of 3 selects none of them.
    EXPECT_FALSE(sheet.ReadAheadChoice(0)->isChecked());
    EXPECT_FALSE(sheet.ReadAheadChoice(3)->isChecked());
    // The second naming choice stands for BRMPerGame 0, so the index and the setting run in
    // opposite directions.
    sheet.NamingChoice(1)->click();
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.Pages()->setCurrentIndex(3);
    EXPECT_FALSE(sheet.TypeList(1)->isEnabled());
    EXPECT_TRUE(sheet.TypeList(4)->isEnabled());
    // Type 7 has no entry, so the list shows no selection. On OK an empty selection leaves the
    // setting alone, and Joystick2Type is still 7 at the end.
    EXPECT_EQ(sheet.TypeList(4)->currentIndex(), -1);
    sheet.OkButton()->click();
    // By now page 2 has been shown, so OK stores it. With no read-ahead choice selected it falls
    // back to 8.
    EXPECT_EQ(CDReadAhead, 8u);
    EXPECT_EQ(BRMPerGame, 0);
    EXPECT_EQ(Joystick2Type, 7);
}

TEST_F(SheetDialogTest, TypingInAFieldEnablesApplyAndApplyGreysItAgain) {
    std::strcpy(SMSUSABIOS, "/bios/usa.sms");
    PlatformPropertySheet sheet(nullptr);
    QLineEdit* field = sheet.Text(0, 0);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    // Setting a field's text puts the cursor at its end, so typing starts from the front here. If
    // the sheet wrote the text back after each key, the cursor would jump to the end instead of
    // standing at 1.
    field->setCursorPosition(0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(field->text(), "x/bios/usa.sms");
    EXPECT_EQ(field->cursorPosition(), 1) << "the cursor stays where the user types";
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.ApplyButton()->click();
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_STREQ(SMSUSABIOS, "x/bios/usa.sms");
}

TEST_F(SheetDialogTest, TheDisabledMultitapRowsSayWhy) {
    PlatformPropertySheet sheet(nullptr);
    for (int row = 0; row < kConfigPortRows; ++row) {
        // Rows 0 and 4 are the two controller ports; the other rows are multitap ports, and each
        // of their three controls is disabled and carries the reason as its tooltip.
        const bool multitap = row != 0 && row != 4;
        for (QWidget* control :
             {static_cast<QWidget*>(sheet.TypeList(row)), static_cast<QWidget*>(sheet.DeviceList(row)),
              static_cast<QWidget*>(sheet.CaptureButton(row))}) {
            EXPECT_EQ(control->isEnabled(), !multitap) << row;
            EXPECT_EQ(control->toolTip(), multitap ? "Multitap ports are not emulated" : "") << row;
        }
    }
}

TEST_F(SheetDialogTest, TheCaptureWindowTakesItsKeyEventsUnderTheModalSheet) {
    // Keys A S D F G H J K L Z X C by their X11 codes, one at a time: each is pressed, held until the
    // capture has taken it (the first a while longer, which must not answer a second control), then
    // released.
    static const quint32 kNative[12] = {38, 39, 40, 41, 42, 43, 44, 45, 46, 52, 53, 54};
    // With all keys zero, a nonzero entry shows that the capture has taken that control's key. The
    // timer below relies on it.
    std::memset(Player1Keys, 0, sizeof Player1Keys);
    int next = 0;
    bool held = false;
    int heldLonger = 0;
    int ticks = 0;
    QTimer timer;
    // Plays the user one step per tick: a press on one tick, the release on a later one after the
    // key was taken. The variables it refers to live in the test body, and the timer is stopped
    // once the sheet has closed.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* capture = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == "Set Keyboard Controls") capture = widget;
        if (!capture) return;
        // At 10 ms a tick this gives up after about 20 seconds, so a lost key makes the test fail
        // instead of hang.
        if (++ticks > 2000) {
            capture->close(); // keys that never arrive would leave the capture waiting
            return;
        }
        // Sent through the windows, as the platform delivers them: to the capture window, and every third
        // key to the sheet below it, where a window manager may leave the focus.
        QWidget* sheet = QApplication::activeModalWidget();
        ASSERT_NE(sheet, nullptr);
        // Keys 2, 5, 8 and 11, counted from 0, go to the sheet's window and the rest to the
        // capture window. The capture must take both, because the sheet below is the modal window
        // and may hold the focus.
        QWindow* window = (next % 3 == 2 ? sheet : capture)->windowHandle();
        ASSERT_NE(window, nullptr);
        if (!held) {
            // The Qt key is 0 and only the native scan code is filled in, so the capture has to
            // work from the scan code.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, kNative[next], 0, 0);
            QApplication::sendEvent(window, &press);
            held = true;
            return;
        }
        if (Player1Keys[next] == 0) return; // not taken yet
        // The first key stays down five more ticks, about 50 ms, after it was taken. A capture
        // that did not wait for the release would give the same key to the second control.
        if (next == 0 && heldLonger++ < 5) return;
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, kNative[next], 0, 0);
        QApplication::sendEvent(window, &release);
        held = false;
        ++next;
    });
    timer.start(10);
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<PlatformPropertySheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        sheet->Pages()->setCurrentIndex(3);
        sheet->TypeList(0)->setCurrentIndex(2);
        EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
        // This click returns only after the capture is over, so the checks that follow see the
        // finished result.
        sheet->CaptureButton(0)->click();
        // The row's selection and the keys are taken at once; Cancel then puts the old ones back.
        EXPECT_EQ(Joystick1Type, 2);
        // Each stored key is the X11 code less 8: A arrives as 38 and is stored as 30, C arrives
        // as 54 and is stored as 46.
        const uint8_t keys[12] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46};
        EXPECT_EQ(std::memcmp(Player1Keys, keys, 12), 0);
        sheet->CancelButton()->click();
    });
    ConfigShowPropertySheet();
    timer.stop();
    // Cancel brings back the values from before the sheet opened: the default type 1, and the
    // zeros that the test itself wrote into the keys.
    EXPECT_EQ(Joystick1Type, 1);
    const uint8_t none[16] = {};
    EXPECT_EQ(std::memcmp(Player1Keys, none, 16), 0);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_NE(widget->windowTitle(), "Set Keyboard Controls");
}

TEST_F(SheetDialogTest, EscInTheCaptureWindowCancelsItAndOkKeepsWhatWasTaken) {
    // X11 codes: Q (16) answers UP, then Esc (9) ends the capture.
    int sent = 0;
    // Counts only the ticks at which the capture window is visible. The limit of 500 is about five
    // seconds, and the final check on it tells an end by Esc from an end by this guard.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || widget->windowTitle() != "Set Keyboard Controls") continue;
            if (++ticks > 500) widget->close(); // a capture that Esc did not end
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->text().endsWith("\nPress Esc to cancel")) << label->text().toStdString();
            // The first key sent is Q, code 24, which is stored as 24 - 8 = 16; the second is Esc,
            // code 9.
            const quint32 native = sent == 0 ? 24 : 9;
            // Esc is held back until Q has been stored, since cancelling earlier would leave
            // nothing to keep.
            if (sent == 1 && Player1Keys[0] != 16) return; // Q not taken yet
            // After Esc nothing more is sent, even if the window is still visible for a tick.
            if (sent >= 2) return;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, native, 0, 0);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, native, 0, 0);
            QApplication::sendEvent(widget->windowHandle(), &press);
            QApplication::sendEvent(widget->windowHandle(), &release);
            ++sent;
        }
    });
    timer.start(10);
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<PlatformPropertySheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        sheet->Pages()->setCurrentIndex(3);
        sheet->CaptureButton(0)->click();
        EXPECT_EQ(QApplication::activeModalWidget(), sheet); // Esc never reached the sheet
        // Ending the capture with Esc does not take back Q. OK then makes it permanent, where
        // Cancel would have restored the old key.
        sheet->OkButton()->click();
    });
    ConfigShowPropertySheet();
    timer.stop();
    EXPECT_EQ(sent, 2);
    EXPECT_LT(ticks, 500);
    EXPECT_EQ(Player1Keys[0], 16);
    // Controls that the capture had not reached keep their default keys, and Esc itself was not
    // stored as the second one.
    EXPECT_EQ(Player1Keys[1], 208);
    EXPECT_EQ(Player1Keys[11], 47);
}

} // namespace
