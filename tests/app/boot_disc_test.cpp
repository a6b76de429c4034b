// The boot stage of the test program with discs: the configured image, a disc that does not
// open, and a mod of the boot file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/sha1.h"
#include "tests/app/subprocess.h"

namespace {

namespace fs = std::filesystem;

const std::string kTestProgram = std::string(KORVID_BINARY_DIR) + "/bin/tovask-test";
const fs::path kBootFile = fs::path(KORVID_GUEST_DIR) / "app_boot_loop.bin";
const std::string kGdi = std::string(APP_DISC_DIR) + "/disc/disc.gdi";

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The boot stage of the test program, each test with its own configuration folder.
class AppBootDisc : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("app_boot_disc_" + std::to_string(current_process_id()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::vector<uint8_t> boot = read_file(kBootFile);
        ASSERT_FALSE(boot.empty()) << kBootFile;
        digest = sha1_hex(boot.data(), boot.size());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string config(const std::string& binary_path, const std::string& disc_table = "") {
        const fs::path p = dir / "tovask.toml";
        std::ofstream(p) << "[game]\nid = \"tovask\"\ntitle = \"Tovask\"\n[disc]\n"
                         << "sha1_1st_read = \"" << digest << "\"\n"
                         << disc_table << "[binary]\npath = \"" << binary_path
                         << "\"\nload_address = 0x8C010000\nentry = 0x8C010000\n";
        return p.string();
    }

    static ProgramResult run(std::vector<std::string> args) {
        args.insert(args.begin(), kTestProgram);
        return run_command(args);
    }

    fs::path dir;
    std::string digest;
};

// The boot file is taken before the mods are laid over the disc, so a mod of its name changes
// neither the boot image nor the digest check.
TEST_F(AppBootDisc, ModOfTheBootFileLeavesTheDigestCheckAlone) {
    const fs::path mod = dir / "mod";
    fs::create_directories(mod);
    std::ofstream(mod / "1ST_READ.BIN", std::ios::binary) << "not the game";
    const ProgramResult r = run({"--config", config("none.bin"), "--disc", kGdi, "--mod",
                                 mod.string(), "--max-frames", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("mods: 1ST_READ.BIN <- ", 0), 0u) << r.out;
}

// Without --disc the configuration's own image is opened and its boot file checked.
TEST_F(AppBootDisc, ConfiguredImageIsUsedWithoutDisc) {
    const ProgramResult ok =
        run({"--config", config("none.bin", "image = \"" + kGdi + "\"\n"), "--max-frames", "1"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    const ProgramResult missing = run({"--config", config("none.bin", "image = \"none.gdi\"\n")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err.rfind("disc: ", 0), 0u) << missing.err;
}

// The disc is opened whenever one is named, even when the extracted boot file is used.
TEST_F(AppBootDisc, ExtractedBootFileStillNeedsTheNamedDiscToOpen) {
    const ProgramResult r = run({"--config", config(kBootFile.string()), "--disc",
                                 (dir / "none.gdi").string(), "--max-frames", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("disc: ", 0), 0u) << r.err;
}

}  // namespace
