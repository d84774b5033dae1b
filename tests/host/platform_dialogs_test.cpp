// The platform's file choosers on Qt under the offscreen platform: an open chooser offers its own filter
// first and every file second; a save chooser keeps its one filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "common/host_dialogs.h"
#include "host/app_platform.h"
#include "host/platform/platform.h"
#include "platform_qt.h"

namespace {

class PlatformDialogsTest : public testing::Test {
  protected:
    void SetUp() override { StartRealPlatform(); }
    void TearDown() override {
        PlatformUninstall();
        PlatformResetHooks();
        HostDialogs = {};
    }
};

// The filters of the chooser that opens next, which is then cancelled.
QStringList ChooserFilters;
void ReadTheNextChooser() {
    ChooserFilters.clear();
    QTimer::singleShot(0, [] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        ChooserFilters = chooser->nameFilters();
        chooser->reject();
    });
}

TEST_F(PlatformDialogsTest, AnOpenChooserAlsoOffersAllFiles) {
    char path[260] = "/tmp/*";
    ReadTheNextChooser();
    EXPECT_FALSE(HostChooseOpenFile("Load Genesis ROM", "Genesis ROMS (BIN, SMD, MD, GEN, ZIP)",
                                    "*.bin;*.smd;*.md;*.gen;*.zip", path, sizeof path));
    EXPECT_STREQ(path, "/tmp/*") << "cancelled";
    EXPECT_EQ(ChooserFilters.join(" | ").toStdString(),
              "Genesis ROMS (BIN, SMD, MD, GEN, ZIP) (*.bin *.smd *.md *.gen *.zip) | All files (*)");

    ReadTheNextChooser();
    EXPECT_FALSE(HostChooseSaveFile("WAV Log", "WAV Files", "*.wav", "wav", path, sizeof path));
    EXPECT_EQ(ChooserFilters.join(" | ").toStdString(), "WAV Files (*.wav)");
}

} // namespace
