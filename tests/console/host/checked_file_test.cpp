/*
 * Tests a file writer that builds its output in a temporary file beside the target and moves it
 * into place on commit, so a failure at any earlier point leaves the old contents readable. The
 * tests use real files in a scratch directory and compare the target, the directory listing and
 * the error text. They cover both the step by step class and the one-call write_file_checked.
 * Symbolic links are followed to the real file, and devices are written in place.
 */
#include "console/host/checked_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/files/scratch.h"

namespace korvid::host {
namespace {

namespace fs = std::filesystem;
using test::DiskFullAfter;
using test::read_text;
using test::ScratchDir;
using test::write_text;

// Returns bare names in the unspecified order of directory_iterator, so callers compare the list
// only when one entry is expected and otherwise use its size.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
}

TEST(CheckedFile, WritesANewFileAndLeavesNoTemporaryBehind) {
    ScratchDir dir;
    CheckedFile file;
    ASSERT_TRUE(file.open(dir.file("out.txt")));
    // Until commit the target name must not appear, or a reader could see a partial file.
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    ASSERT_TRUE(file.write("hello "));
    ASSERT_TRUE(file.print("%d %s", 42, "world"));
    // "hello " is 6 bytes and "42 world" is 8, which makes 14 before anything is committed.
    EXPECT_EQ(file.size(), 14u);
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(read_text(dir.file("out.txt")), "hello 42 world");
    EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"out.txt"});
}

TEST(CheckedFile, PatchesAHeaderAndGoesOnAtTheEnd) {
    ScratchDir dir;
    CheckedFile file;
    ASSERT_TRUE(file.open(dir.file("patched.bin")));
    ASSERT_TRUE(file.write("....body"));
    // Patching must not move the append position: the file is 8 bytes long, bytes 0 to 3 are
    // replaced, and the next write still lands at offset 8.
    ASSERT_TRUE(file.write_at(0, "HEAD", 4));
    ASSERT_TRUE(file.write("!"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_text(dir.file("patched.bin")), "HEADbody!");
}

TEST(CheckedFile, LongFormattedOutputIsWrittenWhole) {
    ScratchDir dir;
    // With the brackets the output is 5002 characters, long enough to show truncation by a small
    // formatting buffer.
    const std::string big(5000, 'x');
    CheckedFile file;
    ASSERT_TRUE(file.open(dir.file("big.txt")));
    ASSERT_TRUE(file.print("<%s>", big.c_str()));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read_text(dir.file("big.txt")), "<" + big + ">");
}

TEST(CheckedFile, AFullDiskKeepsTheOldFileAndNamesTheReason) {
    ScratchDir dir;
    write_text(dir.file("save.ini"), "old contents\n");
    std::string error;
    {
        // The limit lives only in this block, so it is lifted before the results are read back.
        // The 100000 bytes go well past it.
        DiskFullAfter limit(4096);
        const std::vector<char> data(100000, 'n');
        EXPECT_FALSE(write_file_checked(dir.file("save.ini"), data.data(), data.size(), error));
    }
    EXPECT_EQ(read_text(dir.file("save.ini")), "old contents\n");
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(error.rfind("cannot write " + dir.file("save.ini") + ": ", 0), 0u) << error;
    // The helper's limit surfaces as the system's file size error, and that reason has to reach
    // the caller's message.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"save.ini"});
}

TEST(CheckedFile, ADirectoryWhereTheTemporaryFileGoesFailsTheWrite) {
    ScratchDir dir;
    write_text(dir.file("bindings.txt"), "old\n");
    // The directory occupies the name the temporary file needs. The write must fail and leave the
    // directory where it is.
    fs::create_directory(dir.file("bindings.txt.tmp"));
    std::string error;
    EXPECT_FALSE(write_file_checked(dir.file("bindings.txt"), "new\n", 4, error));
    EXPECT_EQ(read_text(dir.file("bindings.txt")), "old\n");
    EXPECT_EQ(error.rfind("cannot create " + dir.file("bindings.txt.tmp") + ": ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(dir.file("bindings.txt.tmp")));
}

TEST(CheckedFile, AStaleTemporaryFileIsReplacedAndAPlantedLinkIsNeverWrittenThrough) {
    ScratchDir dir;
    write_text(dir.file("victim"), "keep me\n");
    // Opening the temporary name without care would follow this link and overwrite victim.
    fs::create_symlink(dir.file("victim"), dir.file("out.txt.tmp"));
    std::string error;
    ASSERT_TRUE(write_file_checked(dir.file("out.txt"), "fresh\n", 6, error)) << error;
    EXPECT_EQ(read_text(dir.file("victim")), "keep me\n");
    EXPECT_EQ(read_text(dir.file("out.txt")), "fresh\n");
    // symlink_status looks at the link itself, whereas a plain exists would follow it and report
    // on victim.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("out.txt.tmp"))));
}

TEST(CheckedFile, UniqueTemporaryNamesNeverMeetALeftoverFile) {
    ScratchDir dir;
    fs::create_directory(dir.file("card.bin.tmp"));
    std::string error;
    // The same obstacle makes the default naming fail; a unique name avoids it.
    ASSERT_TRUE(write_file_checked(dir.file("card.bin"), "data", 4, error, TempName::unique))
        << error;
    EXPECT_EQ(read_text(dir.file("card.bin")), "data");
    // The two entries are the leftover directory and card.bin, so the unique temporary file is
    // gone.
    EXPECT_EQ(entries(dir.path()).size(), 2u);
}

TEST(CheckedFile, ALinkedTargetIsReplacedWhereTheLinkPointsWithItsPermissions) {
    ScratchDir dir;
    fs::create_directory(dir.file("real"));
    write_text(dir.file("real/card.bin"), "old");
    fs::permissions(dir.file("real/card.bin"), fs::perms(0640));
    // Renaming over the link would turn it into a regular file and leave real/card.bin old, so the
    // link has to be resolved first. The replacement is a new file, so the 0640 mode must be
    // carried over to it.
    fs::create_symlink(dir.file("real/card.bin"), dir.file("card.bin"));
    std::string error;
    ASSERT_TRUE(write_file_checked(dir.file("card.bin"), "new", 3, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("card.bin")));
    EXPECT_EQ(read_text(dir.file("real/card.bin")), "new");
    EXPECT_EQ(fs::status(dir.file("real/card.bin")).permissions(), fs::perms(0640));
}

TEST(CheckedFile, AFileThatCannotBeWrittenIsNotReplaced) {
    // Root passes permission checks, so the refusal could not be seen.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    ScratchDir dir;
    write_text(dir.file("locked.txt"), "locked");
    fs::permissions(dir.file("locked.txt"), fs::perms::owner_read);
    std::string error;
    // A rename needs write permission on the directory only and would replace a read-only file, so
    // the writer has to check the target itself.
    EXPECT_FALSE(write_file_checked(dir.file("locked.txt"), "x", 1, error));
    EXPECT_EQ(read_text(dir.file("locked.txt")), "locked");
}

TEST(CheckedFile, AMissingFolderOrADirectoryTargetFails) {
    ScratchDir dir;
    std::string error;
    EXPECT_FALSE(write_file_checked(dir.file("no/such/folder/out.txt"), "x", 1, error));
    EXPECT_EQ(error.rfind("cannot create ", 0), 0u) << error;
    fs::create_directory(dir.file("adir"));
    // A missing folder fails when the temporary file is created, but a directory as target is
    // reported under its own name.
    EXPECT_FALSE(write_file_checked(dir.file("adir"), "x", 1, error));
    EXPECT_EQ(error.rfind("cannot write " + dir.file("adir") + ": ", 0), 0u) << error;
}

// Renaming a file over /dev/null would replace the device for every program on the machine.
TEST(CheckedFile, ADeviceIsWrittenWhereItIsAndStaysADevice) {
    struct Case {
        const char* device;
        bool written;
        const char* reason;
    };
    // /dev/full accepts being opened and fails each write for lack of space, which tests the error
    // path of in-place writing.
    const Case cases[] = {{"/dev/null", true, ""}, {"/dev/full", false, "No space left on device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // GTEST_SKIP returns from the whole test, so a missing device also skips the rows after
        // it.
        if (!fs::is_character_file(c.device)) GTEST_SKIP() << "no " << c.device << " here";
        std::string error;
        EXPECT_EQ(write_file_checked(c.device, "x", 1, error), c.written);
        if (!c.written) {
            EXPECT_EQ(error, std::string("cannot write ") + c.device + ": " + c.reason);
        }
        EXPECT_TRUE(fs::is_character_file(c.device));
        EXPECT_FALSE(fs::exists(std::string(c.device) + ".tmp"));
    }
}

TEST(CheckedFile, DiscardingOrDestroyingLeavesTheTargetAlone) {
    ScratchDir dir;
    write_text(dir.file("keep.txt"), "kept");
    {
        CheckedFile file;
        ASSERT_TRUE(file.open(dir.file("keep.txt")));
        // file goes out of scope without a commit, and its destructor must remove the temporary
        // file and leave the target alone.
        file.write("partial");
    }
    EXPECT_EQ(read_text(dir.file("keep.txt")), "kept");
    EXPECT_EQ(entries(dir.path()), std::vector<fs::path>{"keep.txt"});
}

TEST(CheckedFile, WritesToAFailedFileReportTheFirstReasonOnly) {
    ScratchDir dir;
    CheckedFile file;
    {
        // The limit ends with this block, so the later write and commit would have room to
        // succeed. They must fail because the file remembers its first error.
        DiskFullAfter limit(10);
        ASSERT_TRUE(file.open(dir.file("x.bin")));
        EXPECT_FALSE(file.write(std::string(100, 'a')));
    }
    const std::string first = file.error();
    EXPECT_FALSE(file.write("more"));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), first);
    EXPECT_FALSE(fs::exists(dir.file("x.bin")));
}

}  // namespace
}  // namespace korvid::host
