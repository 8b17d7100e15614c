#include "FileUtils.h"
#include "DurableFileCalls.h"
#include "MachineSkip.h"
#include "Raises.h"
#include "Streams.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::HasSubstr;

TEST(FileNames, PartsWithEitherSeparator)
{
    EXPECT_EQ(ExtractFilePath("C:\\game\\textures\\wall.png"), "C:\\game\\textures\\");
    EXPECT_EQ(ExtractFilePath("/a/b.c/d"), "/a/b.c/");
    EXPECT_EQ(ExtractFilePath("name"), "");
    EXPECT_EQ(ExtractFileName("\\levels\\map1\\skybox.txt"), "skybox.txt");
    EXPECT_EQ(ExtractFileExt("a/b.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("a.d/readme"), "");
    EXPECT_EQ(ChangeFileExt("\\textures\\wall.tga", ".dds"), "\\textures\\wall.dds");
    EXPECT_EQ(ChangeFileExt("a.d/readme", ".txt"), "a.d/readme.txt");
    EXPECT_EQ(IncludeTrailingPathDelimiter("tex"), "tex/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("tex\\"), "tex\\");

    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(FileExists(folder + "/test_rtl"));
}

TEST(FileNames, ResolvesEachPartCaseInsensitively)
{
    TempFolder folder;
    folder.Write("Textures/hq/Wall.PNG", "png");
    folder.Write("levels/Map1/skybox.txt", "sky");
    const std::string root = folder.path.string();

    EXPECT_EQ(ResolvePath(root + "\\textures\\HQ\\wall.png"), root + "/Textures/hq/Wall.PNG");
    EXPECT_TRUE(FileExists(root + "\\TEXTURES\\hq\\WALL.png"));
    EXPECT_FALSE(FileExists(root + "\\textures\\hq"));
    EXPECT_TRUE(DirectoryExists(root + "\\textures\\hq\\"));
    EXPECT_FALSE(FileExists(root + "\\textures\\hq\\floor.png"));
    // Among several spellings the exact one wins, else the first in byte order.
    folder.Write("Data/a.txt", "");
    folder.Write("Data/A.txt", "");
    EXPECT_EQ(ResolvePath(root + "/data/a.txt"), root + "/Data/a.txt");
    EXPECT_EQ(ResolvePath(root + "/data/a.TXT"), root + "/Data/A.txt");
    // A missing part keeps its spelling, and so does everything after it.
    EXPECT_EQ(ResolvePath(root + "\\LEVELS\\map2\\Skybox.txt"), root + "/levels/map2/Skybox.txt");

    // A file that appears after the folder was listed is still found.
    EXPECT_FALSE(FileExists(root + "/levels/map1/NEW.txt"));
    folder.Write("levels/Map1/new.txt", "");
    EXPECT_TRUE(FileExists(root + "/levels/map1/NEW.txt"));

    // Relative names resolve from the current folder.
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    EXPECT_EQ(ResolvePath("levels\\MAP1\\Skybox.TXT"), "levels/Map1/skybox.txt");
    std::filesystem::current_path(before);

    EXPECT_TRUE(ForceDirectories(root + "\\LEVELS\\map1\\saves\\slot1"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "levels/Map1/saves/slot1"));
    EXPECT_TRUE(RenameFile(root + "\\levels\\map1\\SKYBOX.txt", root + "\\levels\\map1\\sky2.txt"));
    EXPECT_EQ(folder.Read("levels/Map1/sky2.txt"), "sky");
    EXPECT_FALSE(RenameFile(root + "/levels/map1/new.txt", root + "/levels/map1/sky2.txt")); // taken
    EXPECT_TRUE(DeleteFile(root + "\\Levels\\Map1\\Sky2.TXT"));
    EXPECT_FALSE(DeleteFile(root + "\\Levels\\Map1\\Sky2.TXT"));
}

TEST(FileNames, AtomicReplacementKeepsTheOldFileWhenWritingFails)
{
    TempFolder folder;
    folder.Write("Saves/game.sav", "old content");
    ::chmod((folder.path / "Saves/game.sav").c_str(), 0640);
    const std::string name = folder / "saves\\GAME.SAV";

    EXPECT_THROW(ReplaceFileAtomically(name,
                                       [](TStream& stream) {
                                           stream.WriteBuffer("partial", 7);
                                           throw EWriteError();
                                       }),
                 EWriteError);
    EXPECT_EQ(folder.Read("Saves/game.sav"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path / "Saves"), {}), 1); // no leftovers

    ReplaceFileAtomically(name, "new content");
    EXPECT_EQ(folder.Read("Saves/game.sav"), "new content");
    EXPECT_EQ(std::filesystem::status(folder.path / "Saves/game.sav").permissions(),
              std::filesystem::perms(0640)); // the old file's rights
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path / "Saves"), {}), 1);

    TMemoryStream memory;
    memory.WriteBuffer("from memory", 11);
    memory.SaveToFile(folder / "Saves/new.bin");
    EXPECT_EQ(folder.Read("Saves/new.bin"), "from memory");

    EXPECT_THROW(ReplaceFileAtomically(folder / "no/such/folder/x.txt", "x"), EFCreateError);
}

// A save killed while writing leaves the old file and nothing else; the longest valid name saves; a name with
// a NUL in it is refused instead of saved under the part before the NUL.
TEST(FileNames, AtomicReplacementLeavesNoTemporaryFiles)
{
    TempFolder folder;
    folder.Write("game.sav", "old content");
    auto entries = [&] { return std::distance(std::filesystem::directory_iterator(folder.path), {}); };
    EXPECT_EXIT(ReplaceFileAtomically(folder / "game.sav",
                                      [](TStream& stream) {
                                          stream.WriteBuffer("partial", 7);
                                          std::_Exit(3);
                                      }),
                ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(folder.Read("game.sav"), "old content");
    EXPECT_EQ(entries(), 1);

    const std::string longest(255, 'n');
    ReplaceFileAtomically(folder / longest, "long name");
    EXPECT_EQ(folder.Read(longest), "long name");
    EXPECT_EQ(entries(), 2);

    EXPECT_THAT(MessageOf<EFCreateError>([&] { ReplaceFileAtomically(folder / std::string("new\0x", 5), "x"); }),
                HasSubstr("Invalid argument"));
    EXPECT_EQ(entries(), 2);
}

// A write the system stops short (here a file size limit, as a full disk does) is refused with the file's name
// and the system's reason, not a bare "Stream write error"; the old file stays and errno tells the reason.
TEST(FileNames, AtomicReplacementNamesWhyAWriteStoppedShort)
{
    TempFolder folder;
    folder.Write("gh.cfg", "old settings");
    const std::string name = folder / "gh.cfg";
    const std::string expected = "Cannot write file \"" + name + "\". " + std::strerror(EFBIG);
    const auto writeOverTheLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFileAtomically(name, std::string(64 * 1024, 'x'));
        } catch (const EWriteError& e) {
            std::fprintf(stderr, "%s (errno %d)\n", e.Message().c_str(), errno);
            std::_Exit(e.Message() == expected && errno == EFBIG ? 0 : 1);
        }
        std::_Exit(2);
    };
    EXPECT_EXIT(writeOverTheLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(folder.Read("gh.cfg"), "old settings");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

// Every step that puts a replacement on the disk is checked: a write that takes no byte and gives no reason, a
// flush of the file, its rename and the flush of its folder after the rename each fail the replacement with the
// file's name and a true reason (errno tells the system's). Up to the rename the old file stays.
TEST(FileNames, AtomicReplacementFailsWhereAnyStepToTheDiskFailsAndSaysWhich)
{
    struct TCase {
        const char* step;
        TDurableFileCalls calls;
        const char* reason;
        int error;
        bool replaced;
    };
    const TDurableFileCalls real = DurableFileCalls;
    const auto failing = [](int) {
        errno = EIO;
        return -1;
    };
    const TCase cases[] = {
        {"write", {[](int, const void*, size_t) -> ssize_t { return 0; }, real.syncFile, real.rename, real.syncFolder},
         "A write of it took 0 bytes and the system gave no reason", 0, false},
        {"flush of the file", {real.write, failing, real.rename, real.syncFolder}, std::strerror(EIO), EIO, false},
        {"rename", {real.write, real.syncFile, [](int, const char*, const char*) { errno = EXDEV; return -1; },
                    real.syncFolder}, std::strerror(EXDEV), EXDEV, false},
        {"flush of the folder", {real.write, real.syncFile, real.rename, failing},
         "Its folder cannot be flushed to the disk: Input/output error", EIO, true},
    };
    struct TRestore {
        TDurableFileCalls calls;
        ~TRestore() { DurableFileCalls = calls; }
    } restore{real};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.step);
        TempFolder folder;
        folder.Write("gh.cfg", "old settings");
        const std::string name = folder / "gh.cfg";
        DurableFileCalls = c.calls;
        int error = -1;
        const std::string message = MessageOf<EStreamError>([&] {
            try {
                ReplaceFileAtomically(name, "new settings");
            } catch (const EStreamError&) {
                error = errno;
                throw;
            }
        });
        DurableFileCalls = real;
        EXPECT_THAT(message, HasSubstr("file \"" + name + "\". " + c.reason));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(folder.Read("gh.cfg"), c.replaced ? "new settings" : "old settings");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
    }
}

// A writer killed between naming its temporary file and the rename leaves that file behind: a process's first
// write into the folder removes it, but not the file of a process still running, whose write may be under way.
// A writer killed later leaves its file to the first write of the next process there.
TEST(FileNames, AtomicReplacementClearsTheTemporaryFilesOfKilledWriters)
{
    TempFolder folder;
    const auto temporaryOf = [](pid_t pid) {
        char name[32];
        std::snprintf(name, sizeof name, ".~%08x%08x.tmp", static_cast<unsigned>(pid), 0u);
        return std::string(name);
    };
    // The temporary file of a writer killed before its rename.
    const auto killedWriter = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            folder.Write(temporaryOf(::getpid()), "partial");
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        return folder.path / temporaryOf(child);
    };
    const std::filesystem::path killed = killedWriter();
    const std::string running = temporaryOf(::getppid());
    folder.Write(running, "being written");
    folder.Write("other/" + killed.filename().string(), "elsewhere");
    ASSERT_TRUE(std::filesystem::exists(killed));

    ReplaceFileAtomically(folder / "gh.cfg", "settings");
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_EQ(folder.Read(running), "being written");
    EXPECT_EQ(folder.Read("other/" + killed.filename().string()), "elsewhere");
    EXPECT_EQ(folder.Read("gh.cfg"), "settings");

    const std::filesystem::path killedLater = killedWriter();
    ASSERT_TRUE(std::filesystem::exists(killedLater));
    EXPECT_EXIT(
        {
            ReplaceFileAtomically(folder / "gh.cfg", "next start");
            std::_Exit(std::filesystem::exists(killedLater) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(killedLater));
    EXPECT_EQ(folder.Read("gh.cfg"), "next start");
    EXPECT_EQ(folder.Read(running), "being written");
}

// Only valid UTF-8 is matched case-insensitively: bytes that are no UTF-8 never match other invalid bytes or
// U+FFFD, so saving under such a name never overwrites another file.
TEST(FileNames, InvalidUtf8NamesMatchOnlyThemselves)
{
    TempFolder folder;
    folder.Write("a\xff.txt", "kept");
    const std::string root = folder.path.string();
    EXPECT_EQ(ResolvePath(root + "/a\xfe.txt"), root + "/a\xfe.txt");
    EXPECT_EQ(ResolvePath(root + "/a\xef\xbf\xbd.txt"), root + "/a\xef\xbf\xbd.txt");
    EXPECT_EQ(ResolvePath(root + "/A\xff.TXT"), root + "/a\xff.txt");
    ReplaceFileAtomically(root + "/a\xfe.txt", "new");
    EXPECT_EQ(folder.Read("a\xff.txt"), "kept");
}

TEST(FileNames, FolderSnapshotAnswersAsFileExistsFromOneListing)
{
    TempFolder folder;
    folder.Write("Textures/hq/Wall.TGA", "");
    folder.Write("Textures/hq/floor.tga", "");
    folder.Write("cards/0.crd", "");
    std::filesystem::create_directories(folder.path / "Textures/hq/sub");
    std::filesystem::create_symlink(folder.path / "cards/0.crd", folder.path / "cards/link.crd");
    std::filesystem::create_symlink(folder.path / "cards/gone.crd", folder.path / "cards/dangling.crd");
    const std::string root = folder.path.string();

    TFolderSnapshot snapshot;
    const char* const names[] = {
        "\\textures\\HQ\\wall.tga", "/Textures/hq/floor.tga", "\\textures\\hq\\floor.dds", "\\textures\\hq\\sub",
        "\\textures\\hq\\",         "\\textures\\lq\\wall.tga", "\\cards\\0.crd",         "\\cards\\1.crd",
        "\\cards\\LINK.crd",        "\\cards\\dangling.crd",    "\\cards\\.",             "\\nothing",
    };
    for (const char* name : names) EXPECT_EQ(snapshot.FileExists(root + name), FileExists(root + name)) << name;
    EXPECT_TRUE(snapshot.FileExists(root + "\\textures\\HQ\\wall.tga"));
    EXPECT_TRUE(snapshot.FileExists(root + "\\cards\\link.crd"));

    // The listing is taken once: a file made later is not seen by this snapshot, but by a new one.
    folder.Write("cards/1.crd", "");
    EXPECT_FALSE(snapshot.FileExists(root + "\\cards\\1.crd"));
    EXPECT_TRUE(TFolderSnapshot().FileExists(root + "\\cards\\1.crd"));

    // Relative names are looked up from the current folder.
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path / "cards");
    EXPECT_TRUE(TFolderSnapshot().FileExists("0.CRD"));
    std::filesystem::current_path(before);
}

// Where a system-call filter refuses to link the written file into its folder, the file is copied into a named
// temporary file and renamed all the same: the replacement is whole, keeps the old file's rights and leaves no
// temporary file; a write that fails on this path still leaves the old file whole.
TEST(FileNames, AtomicReplacementFallsBackToANamedFileWhereLinkingIsRefused)
{
    TempFolder folder;
    folder.Write("game.sav", "old content");
    ::chmod((folder.path / "game.sav").c_str(), 0640);
    const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(folder.path), {}); };
    int refused = 0;
    const auto link = LinkUnnamedFile;
    LinkUnnamedFile = [&](int, int, const char*) { return ++refused, EPERM; };
    struct TRestore {
        decltype(LinkUnnamedFile) link;
        ~TRestore() { LinkUnnamedFile = link; }
    } restore{link};

    // Larger than one copy block, so that the copy goes on past its first read.
    std::string content(200 * 1024, 'x');
    for (std::size_t k = 0; k < content.size(); k += 997) content[k] = static_cast<char>('a' + k % 26);
    ReplaceFileAtomically(folder / "game.sav", content);
    EXPECT_EQ(folder.Read("game.sav"), content);
    EXPECT_EQ(std::filesystem::status(folder.path / "game.sav").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(entries(), 1);
    if (refused == 0)
        SKIP_ON_THIS_MACHINE() << "this file system has no unnamed files: nothing is linked, nothing refused";
    EXPECT_EQ(refused, 1);

    EXPECT_THROW(ReplaceFileAtomically(folder / "game.sav",
                                       [](TStream& stream) {
                                           stream.WriteBuffer("partial", 7);
                                           throw EWriteError();
                                       }),
                 EWriteError);
    EXPECT_EQ(folder.Read("game.sav"), content);
    EXPECT_EQ(entries(), 1);

    ReplaceFileAtomically(folder / "new.txt", "");
    EXPECT_EQ(folder.Read("new.txt"), "");
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(refused, 2);
}
