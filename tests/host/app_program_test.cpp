// The whole program on the real platform layer (offscreen): start-up, a second of the idle machine,
// the window closed by the user or the program ended by a signal, the shutdown sequence.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "host/platform/platform.h"
#include "host/platform/platform_internal.h"
#include "host/platform/platform_property_sheet.h"
#include "platform_qt.h"
#include "save_memory_cartridge.h"
#include "tests/case_names.h"

namespace {

using Clock = std::chrono::steady_clock;

bool SomethingWaitsForTheUser() {
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

// Closes whatever is open and the window: a program that ignores a signal still ends, so that the test
// reports it instead of waiting forever.
void EndTheProgram() {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i)
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    if (PlatformWindowObject) PlatformWindowObject->close();
}

void Command(int id) {
    if (PlatformWindowObject) PlatformWindowObject->Procedure(AppMessage::Command, id, 0);
}

std::string ChosenFile;
bool ChooseTheFile(const char*, const char*, const char*, char* path, size_t size) {
    if (ChosenFile.size() + 1 > size) return false;
    std::snprintf(path, size, "%s", ChosenFile.c_str());
    return true;
}

class ProgramTest : public testing::Test {
  protected:
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("talo_program_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        PlatformResetHooks();
    }
    // Runs the program until the window is closed a second after start-up; its result.
    int RunForASecond() {
        StartRealPlatform();
        QTimer::singleShot(1000, [] {
            if (PlatformWindowObject) PlatformWindowObject->close();
        });
        const int result = AppMain();
        PlatformUninstall();
        return result;
    }
    struct SignalledRun {
        int Result = 0;
        bool Open = false;    // a dialog or menu was open when the signal came
        double Seconds = 1e9; // from the signal to the end of the shutdown
    };
    // Starts the program, runs open (a command that opens a dialog; its own timers take the scope) at
    // 300 ms and, from signalAt on, sends the signal as soon as the dialog is open (at most 5 s later).
    SignalledRun RunAndSignal(int signal, const std::function<void(QObject*)>& open, int signalAt = 800) {
        StartRealPlatform();
        SignalledRun run;
        Clock::time_point sent = Clock::now();
        QObject scope; // the timers end with the run
        QTimer::singleShot(300, &scope, [&] { open(&scope); });
        QTimer poll(&scope);
        int polls = 0;
        QObject::connect(&poll, &QTimer::timeout, &scope, [&] {
            run.Open = SomethingWaitsForTheUser();
            if (!run.Open && ++polls < 100) return;
            poll.stop();
            struct sigaction handler = {};
            sigaction(signal, nullptr, &handler);
            if (handler.sa_handler == SIG_DFL || handler.sa_handler == SIG_IGN) {
                ADD_FAILURE() << "signal " << signal << " would end the program without its shutdown";
                EndTheProgram();
                return;
            }
            sent = Clock::now();
            std::raise(signal);
            QTimer::singleShot(3000, &scope, EndTheProgram);
        });
        QTimer::singleShot(signalAt, &scope, [&poll] { poll.start(50); });
        run.Result = AppMain();
        run.Seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        PlatformUninstall();
        return run;
    }
};

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgramAndWritesTheSettings) {
    EXPECT_EQ(RunForASecond(), 1);
    EXPECT_EQ(PlatformWindowObject, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "Talo.ini"));
}

TEST_F(ProgramTest, WithoutASoundDeviceTheProgramRunsSilentInAlternateTiming) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AlternateTiming = 0;
    EXPECT_EQ(RunForASecond(), 1);
    EXPECT_FALSE(AudioBufferPresent);
    EXPECT_EQ(AlternateTiming, 1);
    if (driver)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

using TaloCaseNames::PrintTo;

struct WaitingCase {
    const char* name;
    int signal;
    void (*open)(QObject* scope);
};

class SignalWhileWaitingTest : public ProgramTest, public testing::WithParamInterface<WaitingCase> {};

// Whatever waits for the user when a signal comes is closed as if cancelled, and the program ends
// through its shutdown within about a second.
TEST_P(SignalWhileWaitingTest, EndsTheProgramThroughItsShutdown) {
    const WaitingCase& c = GetParam();
    const SignalledRun run = RunAndSignal(c.signal, c.open);
    EXPECT_TRUE(run.Open) << "nothing was open when the signal came";
    EXPECT_EQ(run.Result, 1);
    EXPECT_LT(run.Seconds, 1.0);
    EXPECT_TRUE(std::filesystem::exists(folder / "Talo.ini"));
}

const WaitingCase kWaitingCases[] = {
    {"PropertySheet", SIGTERM, [](QObject*) { Command(kCmdConfiguration); }},
    {"FileChooser", SIGINT, [](QObject*) { Command(kCmdLoadGenesis); }},
    {"MessageBox", SIGTERM, [](QObject*) { Command(kCmdGameGenie); }}, // "Not Implemented." with no Genesis
    {"AboutBox", SIGHUP, [](QObject*) { Command(kCmdAbout); }},        // which no Esc or close box ends
    {"RamCartridgeSize", SIGTERM, [](QObject*) { Command(kCmdCreateRamCart); }},
    {"RightClickMenu", SIGTERM,
     [](QObject*) {
         if (PlatformWindowObject) PlatformWindowObject->Procedure(AppMessage::ContextMenu, 100, 100);
     }},
};
INSTANTIATE_TEST_SUITE_P(Program, SignalWhileWaitingTest, testing::ValuesIn(kWaitingCases),
                         TaloCaseNames::CaseName());

TEST_F(ProgramTest, ASignalCancelsThePropertySheetWithoutApplyingIt) {
    std::string typed;
    const SignalledRun run = RunAndSignal(SIGTERM, [&typed](QObject* scope) {
        QTimer::singleShot(100, scope, [&typed] {
            auto* sheet = dynamic_cast<PlatformPropertySheet*>(QApplication::activeModalWidget());
            if (!sheet) return;
            typed = (std::filesystem::current_path() / "typed.sms").string();
            sheet->Text(0, 0)->setText(QString::fromStdString(typed));
        });
        Command(kCmdConfiguration);
    });
    ASSERT_TRUE(run.Open);
    ASSERT_FALSE(typed.empty());
    EXPECT_STRNE(SMSUSABIOS, typed.c_str());
    std::ifstream settings(folder / "Talo.ini");
    const std::string text(std::istreambuf_iterator<char>(settings), {});
    EXPECT_EQ(text.find("typed.sms"), std::string::npos);
}

// Closing the terminal that started the program: the game's save memory and the settings are written.
TEST_F(ProgramTest, SighupDuringTheGameGenieDialogSavesTheGameAndTheSettings) {
    ChosenFile = (folder / "savegame.bin").string();
    ASSERT_TRUE(WriteSaveMemoryCartridge(ChosenFile)) << "the assembled test program is missing";
    const std::string saves = folder.string();
    const SignalledRun run = RunAndSignal(
        SIGHUP,
        [&saves](QObject* scope) {
            HostDialogs.ChooseOpenFile = ChooseTheFile;
            for (char* setting : {SRMFiles, PatchFiles, StateFiles})
                std::snprintf(setting, kSettingPathSize, "%s", saves.c_str());
            GenesisBIOS[0] = '\0';
            Command(kCmdLoadGenesis);
            // A second of play, then the Game Genie dialog.
            QTimer::singleShot(1000, scope, [] { Command(kCmdGameGenie); });
        },
        1800);
    EXPECT_TRUE(run.Open);
    EXPECT_EQ(run.Result, 1);
    EXPECT_LT(run.Seconds, 1.0);
    EXPECT_TRUE(std::filesystem::exists(folder / "Talo.ini"));
    ExpectTheGamesSaveMemory(folder / "savegame.srm");
}

} // namespace
