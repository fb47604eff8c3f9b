#include "base/file_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/base/replace_refused.h"
#include "tests/core/test_images.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string TempPath(const char* name) { return TestTempDir() + name; }

std::string ReadText(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text, 1 << 20);
    return text;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What stands at a path, as a text that changes when it is replaced: its
// kind, its file number and, for a link, where it leads.
std::string Fingerprint(const std::string& path) {
#ifdef _WIN32
    const DWORD attr = GetFileAttributesA(path.c_str());
    return attr == INVALID_FILE_ATTRIBUTES ? "nothing" : std::to_string(attr);
#else
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    std::string text = std::to_string(st.st_mode & S_IFMT) + ":" + std::to_string(st.st_ino);
    if (S_ISLNK(st.st_mode)) {
        char to[512];
        const ssize_t n = readlink(path.c_str(), to, sizeof to);
        text += "->" + std::string(to, n > 0 ? size_t(n) : 0);
    }
    return text;
#endif
}

// A fresh folder of its own for one test.
std::string FreshFolder(const char* name) {
    const std::string folder = TempPath(name);
    fs::remove_all(folder);
    fs::create_directory(folder);
    return folder + (TestTempDir().back() == '\\' ? "\\" : "/");
}

}  // namespace

TEST(FileUtil, WriteReplacesWholeAndLeavesNoTemp) {
    const std::string path = TempPath("qx_file_util_test.bin");
    std::remove(path.c_str());
    ASSERT_EQ(WriteFileAtomic(path, "first version", 13), WriteResult::kOk);
    ASSERT_EQ(WriteFileAtomic(path, "second", 6), WriteResult::kOk);
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data, 1 << 20));
    EXPECT_EQ(data, "second");
    FILE* tmp = std::fopen((path + ".tmp").c_str(), "rb");
    EXPECT_EQ(tmp, nullptr);
    if (tmp) std::fclose(tmp);
    std::remove(path.c_str());
}

// The temporary file has a short name of its own, so a path of the longest
// length Windows takes (259 characters) is written whole, and nothing is
// left beside it.
TEST(FileUtil, WriteViaTempTakesAPathAtTheLengthLimit) {
    namespace fs = std::filesystem;
    std::string folder = fs::absolute(fs::path(TestTempDir())).string();
    const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
    if (folder.back() != sep) folder += sep;
    ASSERT_LT(folder.size(), 200u);
    folder += std::string(240 - folder.size(), 'd') + sep;
    ASSERT_TRUE(CreateFolder(folder));
    const std::string path = folder + std::string(259 - folder.size() - 4, 'n') + ".bin";
    ASSERT_EQ(path.size(), 259u);
    ASSERT_EQ(WriteFileViaTemp(path, "first", 5, "qmv"), WriteResult::kOk);
    ASSERT_EQ(WriteFileViaTemp(path, "second", 6, "qmv"), WriteResult::kOk);
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data, 1 << 20));
    EXPECT_EQ(data, "second");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
    std::remove(path.c_str());
    fs::remove(folder);
    EXPECT_EQ(WriteFileViaTemp(TempPath("no_such_folder_qx/x.bin"), "x", 1, "qmv"),
              WriteResult::kCannotCreate);
}

TEST(FileUtil, FailedCreateKeepsOldFile) {
    // A file in a folder that does not exist cannot be created.
    EXPECT_EQ(WriteFileAtomic(TempPath("no_such_folder_qx/x.bin"), "x", 1),
              WriteResult::kCannotCreate);
}

TEST(FileUtil, ReadRefusesOverLongFile) {
    const std::string path = TempPath("qx_file_util_long.bin");
    ASSERT_EQ(WriteFileAtomic(path, "0123456789", 10), WriteResult::kOk);
    std::string data;
    EXPECT_FALSE(ReadWholeFile(path, data, 9));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(ReadWholeFile(path, data, 10));
    EXPECT_EQ(data.size(), 10u);
    std::remove(path.c_str());
}

TEST(FileUtil, CreateFolderIsIdempotent) {
    const std::string dir = TempPath("qx_file_util_dir");
    EXPECT_TRUE(CreateFolder(dir));
    EXPECT_TRUE(CreateFolder(dir + "/"));
    std::remove(dir.c_str());
}

// 1 to the limit: an empty, longer or missing file gives an empty vector.
TEST(FileUtil, ReadFileCapped) {
    const std::string path = TempPath("qx_file_util_capped.bin");
    struct Case {
        size_t bytes;
        size_t limit;
        bool ok;
    };
    const Case cases[] = {{0, 10, false}, {1, 10, true}, {10, 10, true}, {11, 10, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> data(c.bytes, 0x5A);
        ASSERT_EQ(WriteFileAtomic(path, data.data(), data.size()), WriteResult::kOk);
        std::vector<uint8_t> out{1, 2};
        EXPECT_EQ(ReadFileCapped(path, out, c.limit), c.ok) << c.bytes;
        EXPECT_EQ(out, c.ok ? data : std::vector<uint8_t>()) << c.bytes;
    }
    std::remove(path.c_str());
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(ReadFileCapped(path, out, 10));
    EXPECT_TRUE(out.empty());
}

TEST(FileUtil, WriteFileBytes) {
    const std::string path = TempPath("qx_file_util_bytes.bin");
    ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3, 4}));
    ASSERT_TRUE(WriteFileBytes(path, {9}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadFileCapped(path, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{9});
    EXPECT_FALSE(WriteFileBytes(path, {}));
    FailNthFileWrite(1);
    EXPECT_FALSE(WriteFileBytes(path, {7}));
    FailNthFileWrite(0);
    EXPECT_FALSE(WriteFileBytes(TempPath("no_such_folder_qx/x.bin"), {1}));
    std::remove(path.c_str());
}

// The new name is taken only while it is free: an existing file is never
// replaced, and both files stay as they were.
TEST(FileUtil, MoveFileNoReplace) {
    const std::string from = TempPath("qx_file_util_from.bin");
    const std::string to = TempPath("qx_file_util_to.bin");
    std::remove(to.c_str());
    ASSERT_TRUE(WriteFileBytes(from, {1}));
    ASSERT_TRUE(MoveFileNoReplace(from, to));
    std::vector<uint8_t> out;
    EXPECT_FALSE(ReadFileCapped(from, out, 10));
    ASSERT_TRUE(ReadFileCapped(to, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{1});

    ASSERT_TRUE(WriteFileBytes(from, {2}));
    EXPECT_FALSE(MoveFileNoReplace(from, to));
    ASSERT_TRUE(ReadFileCapped(to, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    ASSERT_TRUE(ReadFileCapped(from, out, 10));
    EXPECT_EQ(out, std::vector<uint8_t>{2});
    std::remove(from.c_str());
    std::remove(to.c_str());
}

TEST(FileUtil, SystemTempFolderEndsWithASeparator) {
    std::string folder;
    ASSERT_TRUE(GetSystemTempFolder(&folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// A name that holds a link, a pipe, a device or a folder is never replaced
// by a plain file: every writer refuses it, leaves it as it was and makes
// nothing beside it.
TEST(FileUtil, ANameThatIsNoPlainFileIsLeftAlone) {
    const std::string folder = FreshFolder("qx_file_util_targets");
    const std::string plain = folder + "plain.bin";
    ASSERT_TRUE(WriteFileBytes(plain, {'o', 'l', 'd'}));
    struct Case {
        const char* name;
        bool (*make)(const std::string& path, const std::string& plain);
    };
    const Case cases[] = {
        {"folder", [](const std::string& p, const std::string&) { return CreateFolder(p); }},
#ifdef _WIN32
        {"NUL", nullptr},
#else
        {"link-to-nowhere",
         [](const std::string& p, const std::string&) { return symlink("nowhere", p.c_str()) == 0; }},
        {"pipe", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0666) == 0; }},
        // The numbers of the full device: without the check a write would
        // replace only this copy of it.
        {"device",
         [](const std::string& p, const std::string&) {
             return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
         }},
        // A link is followed, and what it leads to decides.
        {"link-to-folder",
         [](const std::string& p, const std::string&) { return symlink("folder", p.c_str()) == 0; }},
        {"link-to-pipe",
         [](const std::string& p, const std::string&) { return symlink("pipe", p.c_str()) == 0; }},
        {"link-to-device",
         [](const std::string& p, const std::string&) { return symlink("device", p.c_str()) == 0; }},
        {"link-to-link-to-pipe",
         [](const std::string& p, const std::string&) {
             return symlink("link-to-pipe", p.c_str()) == 0;
         }},
        {"link-to-itself",
         [](const std::string& p, const std::string&) { return symlink(p.c_str(), p.c_str()) == 0; }},
        // The machine's own null device, only once the copies above are
        // known to be left alone: a write without the check would replace it.
        {"link-to-dev-null",
         [](const std::string& p, const std::string&) {
             return !::testing::Test::HasFailure() && symlink("/dev/null", p.c_str()) == 0;
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.make ? folder + c.name : std::string(c.name);
        if (c.make && !c.make(target, plain)) {
            // Only a device node may be out of reach (no privilege for it;
            // the link to it then leads nowhere), and /dev/null after a
            // failure.
            const std::string name = c.name;
            EXPECT_TRUE(name == "device" ||
                        (name == "link-to-dev-null" && ::testing::Test::HasFailure()))
                << name;
            continue;
        }
        const std::string before = Fingerprint(target);
        const std::vector<std::string> names = Names(folder);
        EXPECT_EQ(InspectPath(target), PathKind::kOther);
        EXPECT_EQ(WriteFileAtomic(target, "new", 3), WriteResult::kNotAFile);
        EXPECT_EQ(WriteFileViaTemp(target, "new", 3, "qxu"), WriteResult::kNotAFile);
        std::string temp;
        bool notAFile = false;
        EXPECT_EQ(CreateTempBeside(target, "wb", &temp, &notAFile), nullptr);
        EXPECT_TRUE(notAFile);
        // Nor does a finished file take its place.
        const std::string spare = folder + "spare.bin";
        ASSERT_TRUE(WriteFileBytes(spare, {'n'}));
        EXPECT_FALSE(ReplaceFileWith(spare, target));
        std::remove(spare.c_str());
        EXPECT_EQ(Fingerprint(target), before);
        EXPECT_EQ(Names(folder), names);
        EXPECT_EQ(ReadText(plain), "old");
#ifndef _WIN32
        EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/null.tmp")));
#endif
#ifdef _WIN32
        // ("NUL.tmp" names the device too: the folder is looked at instead.)
        for (const std::string& name : Names("."))
            EXPECT_NE(name.substr(0, 4), "NUL.") << name;
#endif
    }
    EXPECT_EQ(InspectPath(plain), PathKind::kFile);
    EXPECT_EQ(InspectPath(folder + "missing.bin"), PathKind::kNothing);
    fs::remove_all(folder);
}

// The temporary file is always a new one: a file that already has its name
// is someone else's, and is neither emptied nor removed, whether the write
// succeeds or fails.
TEST(FileUtil, TheTemporaryFileIsNeverAnExistingOne) {
    const std::string folder = FreshFolder("qx_file_util_temps");
    const std::string path = folder + "data.bin";
    ASSERT_TRUE(WriteFileBytes(path + ".tmp", {'m', 'i', 'n', 'e'}));
#ifndef _WIN32
    // A link that leads nowhere holds its name too.
    ASSERT_EQ(symlink("nowhere", (path + ".tmp1").c_str()), 0);
#else
    ASSERT_TRUE(WriteFileBytes(path + ".tmp1", {'t', 'o', 'o'}));
#endif
    const std::string others = Fingerprint(path + ".tmp") + Fingerprint(path + ".tmp1");
    const std::vector<std::string> names = {"data.bin.tmp", "data.bin.tmp1"};
    struct Case {
        int failingWrite;
        WriteResult result;
        const char* content;
    };
    const Case cases[] = {{0, WriteResult::kOk, "first"},
                          {1, WriteResult::kWriteFailed, "first"},
                          {0, WriteResult::kOk, "second"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        FailNthFileWrite(c.failingWrite);
        EXPECT_EQ(WriteFileAtomic(path, c.content, std::strlen(c.content)), c.result);
        FailNthFileWrite(0);
        EXPECT_EQ(ReadText(path), c.content);
        EXPECT_EQ(ReadText(path + ".tmp"), "mine");
        EXPECT_EQ(Fingerprint(path + ".tmp") + Fingerprint(path + ".tmp1"), others);
        std::vector<std::string> want = names;
        want.insert(want.begin(), "data.bin");
        EXPECT_EQ(Names(folder), want);
    }

    // A recording's file takes the next free name and, put in place, leaves
    // the other files as they were.
    std::string temp;
    std::FILE* fp = CreateTempBeside(path, "w+b", &temp);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(temp, path + ".tmp2");
    ASSERT_EQ(std::fwrite("third", 1, 5, fp), 5u);
    std::string kept;
    ASSERT_EQ(CommitTempFile(fp, temp, path, &kept), CommitResult::kReplaced);
    EXPECT_EQ(ReadText(path), "third");
    EXPECT_EQ(ReadText(path + ".tmp"), "mine");
    EXPECT_EQ(Fingerprint(path + ".tmp") + Fingerprint(path + ".tmp1"), others);
    fs::remove_all(folder);
}

// A file that already has one of the temporary names is someone else's, and
// there are a hundred names to choose from: with ".tmp" to ".tmp98" taken the
// write takes ".tmp99"; with all of them taken it fails and touches none.
TEST(FileUtil, TheTemporaryFileTakesAnyOfAHundredNames) {
    const std::string folder = FreshFolder("qx_file_util_hundred");
    const std::string path = folder + "data.bin";
    ASSERT_TRUE(WriteFileBytes(path, {'o', 'l', 'd'}));
    auto temp = [&](int n) { return path + ".tmp" + (n ? std::to_string(n) : ""); };
    auto take = [&](int n) { ASSERT_TRUE(WriteFileBytes(temp(n), {uint8_t(n)})); };
    for (int n = 0; n < 99; n++) take(n);
    std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(WriteFileAtomic(path, "new", 3), WriteResult::kOk);
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(Names(folder), names);

    take(99);
    names = Names(folder);
    EXPECT_EQ(WriteFileAtomic(path, "newer", 5), WriteResult::kCannotCreate);
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(Names(folder), names);
    for (int n = 0; n < 100; n++) EXPECT_EQ(ReadText(temp(n)), std::string(1, char(n))) << n;
    fs::remove_all(folder);
}

// How a Windows name is taken from its attributes and reparse tag: only a
// name surrogate leads elsewhere; a cloud file's placeholder, a deduplicated
// or compressed file and any other reparse point is the file itself, but for
// sockets and the Linux subsystem's pipes and devices. A folder or a device
// is never a file, linked or not.
// A recording written whole whose old file cannot be replaced (another
// program holds it) is kept beside it under the first free name of the same
// extension, never under a name that is taken, by the file or, with a
// companion suffix, by its companion; the old file stays as it was. One whose
// writing failed is left to the caller, nothing kept.
TEST(FileUtil, ARecordingThatCannotReplaceItsFileIsKeptBesideIt) {
    const std::string folder = TempPath("qx_kept/");
    fs::remove_all(folder);
    ASSERT_TRUE(CreateFolder(folder));
    struct Case {
        const char* name;
        std::vector<const char*> taken;  // files there before
        const char* companion;
        int failingWrite;
        CommitResult result;
        const char* kept;  // "" for the temporary itself
    };
    const Case cases[] = {
        {"rec.qmv", {}, "", 0, CommitResult::kKept, "rec (1).qmv"},
        {"rec.qmv", {"rec (1).qmv", "rec (2).qmv.chat"}, ".chat", 0, CommitResult::kKept,
         "rec (3).qmv"},
        {"rec.qmv", {"rec (2).qmv.chat"}, "", 0, CommitResult::kKept, "rec (1).qmv"},
        {"out.wav", {"out (1).wav"}, "", 0, CommitResult::kKept, "out (2).wav"},
        {"a.b.qtp", {}, "", 0, CommitResult::kKept, "a.b (1).qtp"},
        {"tape", {}, "", 0, CommitResult::kKept, "tape (1)"},
        {"rec.qmv", {}, "", 1, CommitResult::kWriteFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.taken.size()));
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        const std::string path = folder + c.name;
        ASSERT_TRUE(WriteFileBytes(path, {'o', 'l', 'd'}));
        for (const char* name : c.taken) ASSERT_TRUE(WriteFileBytes(folder + name, {'x'}));
        std::string temp, kept;
        std::FILE* fp = CreateTempBeside(path, "wb", &temp);
        ASSERT_NE(fp, nullptr);
        ASSERT_EQ(std::fwrite("recording", 1, 9, fp), 9u);
        CommitResult result;
        {
            ReplaceRefused held(path);
            if (!held.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
            FailNthFileWrite(c.failingWrite);
            result = CommitTempFile(fp, temp, path, &kept, c.companion);
            FailNthFileWrite(0);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ReadText(path), "old");
        for (const char* name : c.taken) EXPECT_EQ(ReadText(folder + name), "x") << name;
        std::vector<std::string> want = {c.name, fs::path(temp).filename().string()};
        if (*c.kept) {
            EXPECT_EQ(kept, folder + c.kept);
            EXPECT_EQ(ReadText(kept), "recording");
            want[1] = c.kept;
        } else {
            EXPECT_EQ(kept, "");
            EXPECT_EQ(ReadText(temp), "recording");
        }
        want.insert(want.end(), c.taken.begin(), c.taken.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Names(folder), want);
    }
    fs::remove_all(folder);
}

TEST(FileUtil, WindowsNamesByAttributesAndReparseTag) {
    constexpr uint32_t kArchive = 0x20, kNormal = 0x80, kFolder = 0x10, kDevice = 0x40,
                       kReparse = 0x400, kOffline = 0x1000, kRecall = 0x400000;
    using K = WindowsNameKind;
    const struct {
        const char* what;
        uint32_t attributes, tag;
        K kind;
    } rows[] = {
        {"plain file", kArchive, 0, K::kPlain},
        {"normal file", kNormal, 0, K::kPlain},
        {"tag without the reparse attribute", kArchive, 0xA000000C, K::kPlain},
        {"folder", kFolder, 0, K::kOther},
        {"device", kDevice, 0, K::kOther},
        {"symbolic link", kArchive | kReparse, 0xA000000C, K::kLink},
        {"mount point on a file", kArchive | kReparse, 0xA0000003, K::kLink},
        {"Linux subsystem link", kArchive | kReparse, 0xA000001D, K::kLink},
        {"folder link", kFolder | kReparse, 0xA000000C, K::kOther},
        {"junction", kFolder | kReparse, 0xA0000003, K::kOther},
        {"cloud placeholder", kArchive | kReparse | kOffline | kRecall, 0x9000001A, K::kPlain},
        {"cloud placeholder, other kind", kArchive | kReparse, 0x9000101A, K::kPlain},
        {"cloud folder", kFolder | kReparse, 0x9000001A, K::kOther},
        {"deduplicated", kArchive | kReparse, 0x80000013, K::kPlain},
        {"compressed (WOF)", kArchive | kReparse, 0x80000017, K::kPlain},
        {"storage (HSM)", kArchive | kReparse, 0xC0000004, K::kPlain},
        {"app execution alias", kArchive | kReparse, 0x8000001B, K::kPlain},
        {"socket", kArchive | kReparse, 0x80000023, K::kOther},
        {"Linux subsystem pipe", kArchive | kReparse, 0x80000024, K::kOther},
        {"Linux subsystem character device", kArchive | kReparse, 0x80000025, K::kOther},
        {"Linux subsystem block device", kArchive | kReparse, 0x80000026, K::kOther},
        {"reparse point without a tag", kArchive | kReparse, 0, K::kOther},
        {"device with a tag", kDevice | kReparse, 0x9000001A, K::kOther},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ClassifyWindowsName(r.attributes, r.tag), r.kind);
#ifdef _WIN32
        // The system's own test of a name surrogate agrees.
        if ((r.attributes & (kReparse | kFolder | kDevice)) == kReparse && r.kind != K::kOther) {
            EXPECT_EQ(r.kind == K::kLink, IsReparseTagNameSurrogate(r.tag) != 0);
        }
#endif
    }
}

// The tag is asked for only of a reparse point: a FAT or exFAT drive refuses
// the tag query of the open name, so a plain file or a folder there must be
// told by its attributes alone, and a reparse point's tag then comes from
// the folder's listing. A reparse point whose tag nothing gives is unknown.
TEST(FileUtil, WindowsNamesWhereTheTagQueryIsRefused) {
    constexpr uint32_t kArchive = 0x20, kFolder = 0x10, kReparse = 0x400;
    constexpr uint32_t kSymlink = 0xA000000C, kCloud = 0x9000001A, kNone = 0;
    using K = WindowsNameKind;
    const struct {
        const char* what;
        uint32_t attributes;
        uint32_t handleTag, listedTag;  // kNone: that query gives none
        K kind;
    } rows[] = {
        {"plain file, tag query answered", kArchive, kSymlink, kNone, K::kPlain},
        {"plain file, tag query refused", kArchive, kNone, kNone, K::kPlain},
        {"folder, tag query refused", kFolder, kNone, kNone, K::kOther},
        {"link, tag from the open name", kArchive | kReparse, kSymlink, kNone, K::kLink},
        {"link, tag from the listing", kArchive | kReparse, kNone, kSymlink, K::kLink},
        {"link, the open name's tag first", kArchive | kReparse, kSymlink, kCloud, K::kLink},
        {"cloud file, tag from the open name", kArchive | kReparse, kCloud, kNone, K::kPlain},
        {"cloud file, tag from the listing", kArchive | kReparse, kNone, kCloud, K::kPlain},
        {"reparse point, no tag from either", kArchive | kReparse, kNone, kNone, K::kOther},
        {"folder link, tag from the listing", kFolder | kReparse, kNone, kSymlink, K::kOther},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int asked = 0;
        auto source = [&asked](uint32_t given) {
            return [&asked, given](uint32_t* tag) {
                asked++;
                if (given == kNone) return false;
                *tag = given;
                return true;
            };
        };
        EXPECT_EQ(ClassifyWindowsName(r.attributes, source(r.handleTag), source(r.listedTag)),
                  r.kind);
        const int expected =
            !(r.attributes & kReparse) ? 0 : r.handleTag != kNone ? 1 : 2;
        EXPECT_EQ(asked, expected) << "tag queries made";
    }
}

// The final path of a linked file in the form the file functions take.
TEST(FileUtil, FinalPathNames) {
    const struct {
        const char* given;
        const char* path;
    } rows[] = {
        {"\\\\?\\C:\\games\\save.sav", "C:\\games\\save.sav"},
        {"\\\\?\\z:\\tmp\\x", "z:\\tmp\\x"},
        {"\\\\?\\UNC\\host\\share\\save.sav", "\\\\host\\share\\save.sav"},
        {"C:\\games\\save.sav", "C:\\games\\save.sav"},
        {"\\\\host\\share\\save.sav", "\\\\host\\share\\save.sav"},
        {"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-100000000000}\\save.sav", ""},
        {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2\\save.sav", ""},
        {"\\\\.\\C:\\save.sav", ""},
        {"\\\\?\\", ""},
        {"\\\\?\\UNC\\", ""},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(FromFinalPathName(r.given), r.path) << r.given;
#ifdef _WIN32
    // What the system gives for a file of its own is that file's full path.
    const std::string folder = FreshFolder("qx_file_util_final");
    const std::string file = folder + "final.bin";
    ASSERT_TRUE(WriteFileBytes(file, {1}));
    char full[MAX_PATH];
    ASSERT_GT(GetFullPathNameA(file.c_str(), sizeof full, full, nullptr), 0u);
    const HANDLE h = CreateFileA(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char given[MAX_PATH + 16];
    const DWORD n =
        GetFinalPathNameByHandleA(h, given, sizeof given, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(FromFinalPathName(std::string(given, n)), full) << given;
    fs::remove_all(folder);
#endif
}

#ifndef _WIN32
// A link is written through: every writer that replaces a file whole
// replaces the file the link finally leads to, from a temporary beside that
// file, and the link (each of a chain) stays as it was. Onto another file
// system a temporary beside the link could not take the target's place.
TEST(FileUtil, ALinkIsWrittenThroughToTheFileItLeadsTo) {
    const std::string links = FreshFolder("qx_file_util_links");
    const std::string files = FreshFolder("qx_file_util_linked");
    struct stat here, shm;
    const bool otherFileSystem = stat(files.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
                                 S_ISDIR(shm.st_mode) && here.st_dev != shm.st_dev;
    const std::string far = "/dev/shm/qx_file_util_linked_" + std::to_string(getpid()) + "/";
    // Gone afterwards whatever happens: /dev/shm outlives the test.
    struct Gone {
        std::string path;
        ~Gone() {
            if (!path.empty()) fs::remove_all(path);
        }
    } gone{otherFileSystem ? far : std::string()};
    if (otherFileSystem) {
        fs::remove_all(far);
        ASSERT_TRUE(CreateFolder(far));
    }

    struct Writer {
        const char* name;
        // True when written; *temp the temporary's name where the writer tells.
        bool (*write)(const std::string& path, const std::string& bytes, std::string* temp);
    };
    const Writer writers[] = {
        {"whole",
         [](const std::string& p, const std::string& b, std::string*) {
             return WriteFileAtomic(p, b.data(), b.size()) == WriteResult::kOk;
         }},
        {"via a short temporary name",
         [](const std::string& p, const std::string& b, std::string*) {
             return WriteFileViaTemp(p, b.data(), b.size(), "qxl") == WriteResult::kOk;
         }},
        {"recording",
         [](const std::string& p, const std::string& b, std::string* temp) {
             std::FILE* fp = CreateTempBeside(p, "w+b", temp);
             if (!fp) return false;
             const bool written = std::fwrite(b.data(), 1, b.size(), fp) == b.size();
             std::string kept;
             return CommitTempFile(fp, *temp, p, &kept) == CommitResult::kReplaced && written;
         }},
        {"finished file put in place",
         [](const std::string& p, const std::string& b, std::string* temp) {
             std::FILE* fp = CreateTempBeside(p, "wb", temp);
             if (!fp) return false;
             bool written = std::fwrite(b.data(), 1, b.size(), fp) == b.size();
             written = std::fclose(fp) == 0 && written;
             return ReplaceFileWith(*temp, p) && written;
         }},
    };
    struct Layout {
        const char* name;
        std::string folder;  // where the file is
        std::vector<std::pair<std::string, std::string>> chain;  // link name, what it holds
    };
    std::vector<Layout> layouts = {
        {"a link into another folder", files, {{"save.bin", "../qx_file_util_linked/real.bin"}}},
        {"a chain of two links", files,
         {{"save.bin", "middle.bin"}, {"middle.bin", files + "real.bin"}}},
    };
    if (otherFileSystem)
        layouts.push_back({"a link onto another file system", far, {{"save.bin", far + "real.bin"}}});

    int round = 0;
    for (const Layout& layout : layouts) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(layout.name) + ", " + w.name);
            const std::string file = layout.folder + "real.bin";
            ASSERT_TRUE(WriteFileBytes(file, {'o', 'l', 'd'}));
            for (const auto& link : layout.chain) {
                fs::remove(links + link.first);
                ASSERT_EQ(symlink(link.second.c_str(), (links + link.first).c_str()), 0);
            }
            const std::string path = links + "save.bin";
            std::string prints;
            for (const auto& link : layout.chain) prints += Fingerprint(links + link.first) + "|";
            const std::vector<std::string> linkNames = Names(links), fileNames = Names(layout.folder);

            std::string target;
            EXPECT_EQ(InspectPath(path, &target), PathKind::kFile);
            EXPECT_EQ(target, fs::canonical(file).string());
            const std::string bytes = "new " + std::to_string(++round);
            std::string temp;
            EXPECT_TRUE(w.write(path, bytes, &temp));
            EXPECT_EQ(ReadText(file), bytes);
            EXPECT_EQ(ReadText(path), bytes);
            if (!temp.empty()) EXPECT_EQ(temp, target + ".tmp");
            std::string after;
            for (const auto& link : layout.chain) after += Fingerprint(links + link.first) + "|";
            EXPECT_EQ(after, prints) << "a link was replaced";
            EXPECT_EQ(Names(links), linkNames);
            EXPECT_EQ(Names(layout.folder), fileNames);
        }
    }
    fs::remove_all(links);
    fs::remove_all(files);
}
#endif
