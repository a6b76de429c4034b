// The disc check over the test disc's own images: every format it is built in verified against
// the digest of the boot file it was made from, one changed byte found as another release, and
// each way an image can fail with its status and text; the menu's side of a chosen image (saved
// and logged, or refused with its dialog) and a background check that outlives its choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/sha1.h"
#include "console/disc/disc.h"
#include "framework/settings/settings_store.h"
#include "tests/support/files/scratch.h"
#include "tests/support/gtest/row_names.h"
#include "tests/ui/menu/menu_host.h"
#include "ui/menu/disc_check.h"
#include "ui/menu/menu_ui.h"
#include "ui/shell/utf8_path.h"
#include "ui/shell/wide_path.h"

namespace {

namespace fs = std::filesystem;
using korvid::test::ScratchDir;
using lanterix::frontend::DiscCheck;
using lanterix::frontend::MenuUi;
using lanterix::frontend::probe_disc;
using lanterix::frontend::wide_of_utf8;

const fs::path kImages = TESTDISC_IMAGE_DIR;
// The loose file from the folder tree the images were built from. Expected digests come from here,
// so a reader that returned wrong bytes could not confirm itself.
const fs::path kBootFile = fs::path(TESTDISC_TREE_DIR) / "1ST_READ.BIN";

// Gives 40 lower-case hex digits, the same form in which the probe reports its digest.
std::string digest_of(const std::vector<uint8_t>& bytes) {
    return sha1_hex(bytes.data(), bytes.size());
}

// The digest of the boot file the disc was built from, read beside the image, not off it.
std::string boot_digest() {
    return digest_of(korvid::test::read_bytes(kBootFile));
}

// The probe takes a wide path, so the image path goes through UTF-8 first. Paths in the result are
// compared with image.string() again.
DiscCheck probe(const fs::path& image, const std::string& expected) {
    return probe_disc(wide_of_utf8(lanterix::frontend::utf8_of(image)), expected);
}

struct ImageRow {
    const char* name;
    const char* file;
};

void PrintTo(const ImageRow& row, std::ostream* os) {
    *os << row.name;
}

class EveryFormat : public testing::TestWithParam<ImageRow> {};

TEST_P(EveryFormat, BootFileMatchesTheDigestItWasBuiltFrom) {
    const fs::path image = kImages / GetParam().file;
    const std::string expected = boot_digest();
    // An empty expected digest would switch the comparison off and give no_digest, so its length
    // is settled before the probe runs.
    ASSERT_EQ(expected.size(), 40u);
    const DiscCheck check = probe(image, expected);
    EXPECT_EQ(check.status, DiscCheck::verified) << check.message;
    EXPECT_EQ(check.path, image.string());
    EXPECT_EQ(check.boot_file, "1ST_READ.BIN");
    EXPECT_EQ(check.digest, expected);
    EXPECT_EQ(check.expected, expected);
    // The message stays empty on success, and on a mismatch too; it is filled when the image or
    // its boot file cannot be read.
    EXPECT_EQ(check.message, "");
    EXPECT_TRUE(lanterix::frontend::usable(check));
}

// The container and its compression must not matter: each row has to lead to the same boot file
// bytes and so to the same digest.
INSTANTIATE_TEST_SUITE_P(TestDisc, EveryFormat,
                         testing::Values(ImageRow{"gdi", "disc.gdi"}, ImageRow{"cue", "disc.cue"},
                                         ImageRow{"chd", "disc.chd"},
                                         ImageRow{"chd uncompressed", "none.chd"},
                                         ImageRow{"chd zlib", "zlib.chd"},
                                         ImageRow{"chd lzma", "lzma.chd"},
                                         ImageRow{"chd flac", "flac.chd"}),
                         korvid::test::RowName{});

TEST(DiscCheck, WithoutADigestAnyReadableImageIsAccepted) {
    const DiscCheck check = probe(kImages / "disc.gdi", "");
    // A status of its own, apart from verified: the image is usable and its digest is still worked
    // out, but nothing was there to compare it with.
    EXPECT_EQ(check.status, DiscCheck::no_digest);
    EXPECT_EQ(check.digest, boot_digest());
    EXPECT_EQ(check.expected, "");
    EXPECT_TRUE(lanterix::frontend::usable(check));
}

TEST(DiscCheck, DigestsCompareExactly) {
    std::string upper = boot_digest();
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const DiscCheck check = probe(kImages / "disc.gdi", upper);
    // The same digest in capitals is refused, so whoever supplies the expected value has to write
    // it in lower case.
    EXPECT_EQ(check.status, DiscCheck::mismatch);
    EXPECT_EQ(check.digest, boot_digest());
    EXPECT_EQ(check.expected, upper);
    EXPECT_FALSE(lanterix::frontend::usable(check));
}

// The disc's three tracks copied beside a .gdi of the same layout.
fs::path copy_gdi(const fs::path& folder) {
    // The tracks are copied along with the list because a test changes a byte in one of them, and
    // the shared images must stay as they are for the other tests.
    for (const char* file : {"disc.gdi", "track01.bin", "track02.raw", "track03.bin"}) {
        fs::copy_file(kImages / file, folder / file);
    }
    return folder / "disc.gdi";
}

// Changes one byte among the boot file's first 2048 inside the data track and returns the changed
// file's bytes.
std::vector<uint8_t> change_boot_byte(const fs::path& track, size_t at) {
    // EXPECT is used because the fatal ASSERT forms cannot stand in a function that returns a
    // value. The limit keeps the change inside the block searched for below.
    EXPECT_LT(at, 2048u);
    std::vector<uint8_t> boot = korvid::test::read_bytes(kBootFile);
    std::vector<uint8_t> data = korvid::test::read_bytes(track);
    // The file starts on a sector of its own, so its first 2048 bytes are one run in the track.
    const std::vector<uint8_t> head(boot.begin(), boot.begin() + 2048);
    // Looks for the file's content instead of computing a sector address, so the helper needs no
    // knowledge of the track's layout.
    const auto found = std::search(data.begin(), data.end(), head.begin(), head.end());
    EXPECT_NE(found, data.end()) << "the boot file's first sector is in the data track";
    // The failure above does not stop the function, and going on would write through the end
    // iterator.
    if (found == data.end()) return {};
    // XOR with a non-zero value changes the byte whatever it was. The same change goes into the
    // loose copy, so the digest of the returned bytes is what the probe should find on the changed
    // disc.
    found[std::ptrdiff_t(at)] ^= 0x5a;
    boot[at] ^= 0x5a;
    korvid::test::write_bytes(track, data);
    return boot;
}

TEST(DiscCheck, OneChangedByteOfTheBootFileIsAnotherRelease) {
    ScratchDir dir;
    const fs::path image = copy_gdi(dir.path());
    const std::vector<uint8_t> changed = change_boot_byte(dir.path() / "track03.bin", 1000);
    const DiscCheck check = probe(image, boot_digest());
    EXPECT_EQ(check.status, DiscCheck::mismatch);
    EXPECT_EQ(check.boot_file, "1ST_READ.BIN");
    // The digest reported is that of the changed file, so the probe really read this copy and did
    // not stop at noticing a difference.
    EXPECT_EQ(check.digest, digest_of(changed));
    EXPECT_NE(check.digest, boot_digest());
    EXPECT_EQ(check.expected, boot_digest());
    EXPECT_EQ(check.message, "");
}

// One way for an image to fail. Both the probe's test and the menu's test run over these rows, so
// a new row has to hold for both.
struct FailureRow {
    const char* name;
    // Makes the image in the folder and returns its path.
    fs::path (*make)(const fs::path& folder);
    // Holds a DiscCheck status value; the enumerators convert to int without a cast.
    int status;
    // Empty: the disc opener's own text for the image.
    const char* message;
};

void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

fs::path missing_file(const fs::path& folder) {
    return folder / "gone.gdi";
}

fs::path a_folder(const fs::path& folder) {
    // The folder bears an image's name, so the path exists but is no file. It must get the same
    // answer as a missing one.
    fs::create_directories(folder / "disc.gdi");
    return folder / "disc.gdi";
}

fs::path truncated_chd(const fs::path& folder) {
    std::vector<uint8_t> bytes = korvid::test::read_bytes(kImages / "disc.chd");
    // Keeps the name and the first half of the bytes, so the file is found and the failure has to
    // come from its contents.
    bytes.resize(bytes.size() / 2);
    korvid::test::write_bytes(folder / "disc.chd", bytes);
    return folder / "disc.chd";
}

fs::path another_type(const fs::path& folder) {
    fs::copy_file(kImages / "data.iso", folder / "disc.iso");
    return folder / "disc.iso";
}

// A track list whose only track is the single-density one, which holds no filesystem.
fs::path no_filesystem(const fs::path& folder) {
    fs::copy_file(kImages / "track01.bin", folder / "track01.bin");
    // The first line is the number of tracks. The next gives track 1, start sector 0, type 4 for
    // data, 2352 bytes per sector, the file and offset 0. The list itself is valid, so the image
    // opens and the failure comes at the later step of finding a boot file.
    korvid::test::write_text(folder / "disc.gdi", "1\n1 0 4 2352 track01.bin 0\n");
    return folder / "disc.gdi";
}

const FailureRow kFailures[] = {
    {"missing file", missing_file, DiscCheck::unreadable, "file not found"},
    {"folder", a_folder, DiscCheck::unreadable, "file not found"},
    {"truncated chd", truncated_chd, DiscCheck::unreadable, ""},
    {"iso file", another_type, DiscCheck::unreadable, ""},
    {"no boot file", no_filesystem, DiscCheck::no_boot_file,
     "no boot file in the image's filesystem"},
};

class Failure : public testing::TestWithParam<FailureRow> {};

TEST_P(Failure, GivesItsStatusAndText) {
    ScratchDir dir;
    const fs::path image = GetParam().make(dir.path());
    const DiscCheck check = probe(image, boot_digest());
    EXPECT_EQ(check.status, GetParam().status);
    EXPECT_EQ(check.path, image.string());
    // The expected digest is passed through even when the image fails, while the boot file name
    // and digest stay empty because nothing was read.
    EXPECT_EQ(check.expected, boot_digest());
    EXPECT_EQ(check.boot_file, "");
    EXPECT_EQ(check.digest, "");
    std::string message = GetParam().message;
    // Such rows ask the opener directly for its reason, so the test checks that the text is passed
    // on unchanged and does not fix its wording.
    if (message.empty()) {
        std::string error;
        EXPECT_EQ(korvid::gdrom::open_disc(image, error), nullptr);
        // An empty reason would equal an empty message and let the comparison below pass without
        // showing anything.
        ASSERT_FALSE(error.empty()) << "the opener says why";
        message = error;
    }
    EXPECT_EQ(check.message, message);
    EXPECT_FALSE(lanterix::frontend::usable(check));
}

INSTANTIATE_TEST_SUITE_P(Images, Failure, testing::ValuesIn(kFailures), korvid::test::RowName{});

// ---- The menu's side

using lanterix::frontend::test::MenuHost;

TEST(DiscChoice, AUsableImageIsSavedAndLogged) {
    MenuHost host({.digest = boot_digest()});
    const fs::path image = kImages / "disc.cue";
    testing::internal::CaptureStdout();
    // Checks the image before it returns: the status and the saved path are read straight
    // afterwards without a tick or a wait.
    host.menu().on_disc_chosen(image.string());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "launcher: disc loaded: " + image.string() + "\n");
    EXPECT_EQ(host.menu().disc().status, DiscCheck::verified);
    EXPECT_EQ(host.menu().disc().path, image.string());
    EXPECT_FALSE(host.menu().modal_open());
    EXPECT_FALSE(host.menu().choosing_disc());
    EXPECT_EQ(host.store.get("disc", ""), image.string());
    // A second store reads the file from disk, since the host's own store would hold the path even
    // if it had never been written.
    lanterix::SettingsStore saved;
    saved.load(host.settings_file());
    EXPECT_EQ(saved.get("disc", ""), image.string()) << "written to the file at once";
}

TEST(DiscChoice, AnotherReleaseIsRefusedWithBothDigests) {
    MenuHost host({.digest = boot_digest()});
    // Puts an accepted image in place first. Without one, the checks at the end could not tell a
    // choice that was kept from one that was never made.
    host.store.set("disc", (kImages / "disc.gdi").string());
    host.menu().finish_verify();
    ASSERT_EQ(host.menu().disc().status, DiscCheck::verified);
    ScratchDir copy;
    const fs::path image = copy_gdi(copy.path());
    const std::vector<uint8_t> changed = change_boot_byte(copy.path() / "track03.bin", 1800);

    testing::internal::CaptureStdout();
    host.menu().on_disc_chosen(image.string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "launcher: disc refused: Wrong release or revision\n");
    ASSERT_TRUE(host.menu().modal_open());
    const MenuUi::Modal& modal = host.menu().modal();
    EXPECT_EQ(modal.title, "Wrong release or revision");
    EXPECT_EQ(modal.text, "disc.gdi is a different release or revision of " + host.title +
                              ". This port is built for one exact version and cannot run "
                              "another.");
    // The detail is markup: two non-breaking spaces part each label from its digest, and a line
    // break parts the two lines. The digest found on the disc comes first.
    EXPECT_EQ(modal.detail, "disc&#160;&#160;" + digest_of(changed) + "<br/>expected&#160;&#160;" +
                                boot_digest());
    EXPECT_FALSE(modal.confirm);
    // The image chosen before stays, so the game can still start from it.
    EXPECT_EQ(host.menu().disc().path, (kImages / "disc.gdi").string());
    EXPECT_EQ(host.menu().disc().status, DiscCheck::verified);
    EXPECT_EQ(host.store.get("disc", ""), (kImages / "disc.gdi").string());
}

class UnreadableChoice : public testing::TestWithParam<FailureRow> {};

TEST_P(UnreadableChoice, IsRefusedWithItsReason) {
    MenuHost host({.digest = boot_digest()});
    ScratchDir dir;
    const fs::path image = GetParam().make(dir.path());
    // Probes the same image separately to learn the reason the dialog has to quote. It runs before
    // the capture starts, so the captured text is the menu's alone.
    const DiscCheck check = probe(image, boot_digest());
    testing::internal::CaptureStdout();
    host.menu().on_disc_chosen(image.string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "launcher: disc refused: Cannot read this image\n");
    ASSERT_TRUE(host.menu().modal_open());
    // The menu shows one title for unreadable and no_boot_file alike; the reason in the text tells
    // them apart.
    EXPECT_EQ(host.menu().modal().title, "Cannot read this image");
    EXPECT_EQ(host.menu().modal().text, image.filename().string() + ": " + check.message +
                                            ". Choose a .cue, .gdi or .chd dump of your own disc.");
    EXPECT_EQ(host.menu().modal().detail, "");
    EXPECT_EQ(host.menu().disc().status, DiscCheck::unchecked);
    // The fallback "none" shows that the key was never stored; with an empty fallback, a stored
    // empty path would look the same.
    EXPECT_EQ(host.store.get("disc", "none"), "none");
}

INSTANTIATE_TEST_SUITE_P(Images, UnreadableChoice, testing::ValuesIn(kFailures),
                         korvid::test::RowName{});

TEST(DiscChoice, ACancelledDialogOnlyEndsTheChoice) {
    MenuHost host({.digest = boot_digest()});
    int probes = 0;
    // Counts calls and hands them on to the real probe, so a stray check would show in the count
    // and otherwise behave as usual.
    host.menu().set_disc_probe([&](const std::wstring& path, const std::string& expected) {
        ++probes;
        return probe_disc(path, expected);
    });
    host.menu().dispatch("load", nullptr);
    ASSERT_TRUE(host.menu().choosing_disc());
    EXPECT_EQ(host.chooser_calls, 1);
    // An empty path is how a cancelled dialog reports back. It ends the choice, but is not treated
    // as an image that cannot be read.
    host.menu().on_disc_chosen("");
    EXPECT_FALSE(host.menu().choosing_disc());
    EXPECT_FALSE(host.menu().modal_open());
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(host.menu().disc().status, DiscCheck::unchecked);
}

TEST(DiscChoice, NoSavedImageStartsNoCheck) {
    int probes = 0;
    // The counting probe goes in with the options because a check of a saved image begins while
    // the host is being built; setting it afterwards would miss that call.
    MenuHost host({.digest = boot_digest(),
                   .probe = [&](const std::wstring& path, const std::string& expected) {
                       ++probes;
                       return probe_disc(path, expected);
                   }});
    EXPECT_FALSE(host.menu().verifying());
    EXPECT_EQ(host.menu().disc().status, DiscCheck::unchecked);
    EXPECT_EQ(probes, 0);
}

TEST(DiscChoice, TheSavedImageIsCheckedInTheBackground) {
    MenuHost host({.digest = boot_digest(), .saved_disc = (kImages / "disc.chd").string()});
    EXPECT_TRUE(host.menu().verifying());
    // The result belongs to a check running in the background, so disc() is read only after this
    // wait.
    host.wait_for_check();
    EXPECT_EQ(host.menu().disc().status, DiscCheck::verified);
    EXPECT_EQ(host.menu().disc().path, (kImages / "disc.chd").string());
}

// The player picks another image while the check of the saved one still runs: the choice
// decides, and the late result for the earlier image is dropped.
TEST(DiscChoice, ALateResultForTheEarlierImageIsDropped) {
    // The file need not exist: the probe below recognises this path and answers without opening
    // it.
    const std::string earlier = "/nowhere/earlier.gdi";
    const fs::path chosen = kImages / "disc.gdi";
    // The promises are declared before the host and so are destroyed after it, since the probe
    // uses them by reference from the background check.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> finished;
    auto slow = [&](const std::wstring& path, const std::string& expected) {
        if (lanterix::frontend::utf8_of_wide(path) != earlier) return probe_disc(path, expected);
        // Holds the background check here until the test lets go, so the player's choice is
        // certain to come first. Other paths have already gone to the real probe above.
        released.wait();
        DiscCheck stale;
        stale.status = DiscCheck::mismatch;
        stale.path = earlier;
        // Signalled just before the return, so it tells that the stale answer is ready, not that
        // it has been delivered. It can be set once only; a second probe of the earlier path would
        // throw here.
        finished.set_value();
        return stale;
    };
    MenuHost host({.digest = boot_digest(), .saved_disc = earlier, .probe = slow});
    ASSERT_TRUE(host.menu().verifying());

    // Runs to its end while the earlier check is still blocked, so the choice cannot be waiting
    // for it.
    host.menu().on_disc_chosen(chosen.string());
    EXPECT_EQ(host.menu().disc().status, DiscCheck::verified);
    EXPECT_FALSE(host.menu().verifying()) << "the start no longer waits for the earlier check";

    release.set_value();
    finished.get_future().wait();
    // Gives the late result at least 400 ms, 200 ticks with 2 ms between them, to reach the menu.
    // If it were accepted, the path and status below would become those of the stale check.
    for (int pass = 0; pass < 200; ++pass) {
        host.menu().tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(host.menu().disc().path, chosen.string());
    EXPECT_EQ(host.menu().disc().status, DiscCheck::verified);
    EXPECT_EQ(host.store.get("disc", ""), chosen.string());
}

}  // namespace
