#include "platform/store/file_key_value_store.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "zb-store-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Entries besides the store's lock file, which stays once made.
std::size_t countEntries(const fs::path& dir)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        n += entry.path().filename() != ".lock" ? 1 : 0;
    return n;
}

struct KeyCase
{
    std::string name;
    std::string key;
    bool valid;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoreKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(StoreKeys, OnlyPlainNamesAreAccepted)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(isValidStoreKey(c.key), c.valid);

    TempDir dir;
    FileKeyValueStore files(dir.path() / "store");
    MemoryKeyValueStore memory;
    testing::internal::CaptureStderr();
    EXPECT_EQ(files.set(c.key, "1"), c.valid);
    EXPECT_EQ(memory.set(c.key, "1"), c.valid);
    testing::internal::GetCapturedStderr();
    if (!c.valid) {
        // Nothing may appear outside the store directory, nor inside it.
        EXPECT_EQ(countEntries(dir.path()), 0u);
        EXPECT_EQ(memory.keys().size(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyValueStore, StoreKeys,
    testing::Values(KeyCase { "plain", "zenoblast-highscore", true },
        KeyCase { "dots_and_underscores", "a.b_c-D9", true }, KeyCase { "empty", "", false },
        KeyCase { "dot", ".", false }, KeyCase { "dot_dot", "..", false },
        KeyCase { "parent_path", "../escape", false }, KeyCase { "slash", "a/b", false },
        KeyCase { "absolute", "/etc/passwd", false }, KeyCase { "hidden", ".hidden", false },
        KeyCase { "space", "high score", false }, KeyCase { "backslash", "a\\b", false },
        KeyCase { "nul", std::string("a\0b", 3), false }, KeyCase { "non_ascii", "h\xc3\xb6he", false },
        KeyCase { "longest", std::string(kMaxStoreKeyLength, 'k'), true },
        KeyCase { "too_long", std::string(kMaxStoreKeyLength + 1, 'k'), false }),
    test::CaseName());

TEST(FileKeyValueStore, MissingKeyIsNullopt)
{
    TempDir dir;
    FileKeyValueStore store(dir.path());
    EXPECT_EQ(store.get("zenoblast-highscore"), std::nullopt);
    FileKeyValueStore nowhere(dir.path() / "not-made-yet");
    EXPECT_EQ(nowhere.get("zenoblast-highscore"), std::nullopt);
    EXPECT_TRUE(nowhere.keys().empty());
}

TEST(FileKeyValueStore, ValuesSurviveANewStoreAndTheDirectoryIsMadeOnFirstWrite)
{
    TempDir dir;
    const fs::path where = dir.path() / "config" / "zenoblast";
    {
        FileKeyValueStore store(where);
        EXPECT_TRUE(store.set("zenoblast-highscore", "48210"));
        EXPECT_TRUE(store.set("zenoblast-display-mode", "crt"));
        EXPECT_TRUE(store.set("zenoblast-display-mode", "vector"));
        EXPECT_TRUE(store.set("empty", ""));
    }
    FileKeyValueStore reopened(where);
    EXPECT_EQ(reopened.get("zenoblast-highscore"), "48210");
    EXPECT_EQ(reopened.get("zenoblast-display-mode"), "vector");
    EXPECT_EQ(reopened.get("empty"), "");
    const std::vector<std::string> keys = { "empty", "zenoblast-display-mode", "zenoblast-highscore" };
    EXPECT_EQ(reopened.keys(), keys);
    EXPECT_EQ(countEntries(where), 3u); // no temporary files left behind
}

TEST(FileKeyValueStore, UnwritableDirectoryIsIgnoredAndLoggedOnce)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser keeps its store in localStorage; Node's file emulation does not fail or list as a "
                    "real file system does";
#endif
    TempDir dir;
    // A regular file where the directory should be: no one, root included, can make a directory below it.
    const fs::path blocker = dir.path() / "blocker";
    std::ofstream(blocker) << "x";
    FileKeyValueStore store(blocker / "zenoblast");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.set("zenoblast-highscore", "100"));
    EXPECT_FALSE(store.set("zenoblast-highscore", "200"));
    EXPECT_FALSE(store.set("zenoblast-display-mode", "crt"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.get("zenoblast-highscore"), std::nullopt);
    EXPECT_TRUE(store.keys().empty());

    std::size_t lines = 0;
    for (const char c : log)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(log.rfind("[STORE]", 0), 0u) << log;
}

TEST(FileKeyValueStore, NoDirectoryKnownIsIgnored)
{
    FileKeyValueStore store { fs::path {} };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.set("zenoblast-highscore", "1"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.get("zenoblast-highscore"), std::nullopt);
}

// Stops a write at a chosen point, the way a crash, a full disk or a pulled plug would.
class FailingStore final : public FileKeyValueStore
{
public:
    enum class FailAt {
        HalfWritten, // the temporary file holds part of the new value
        BeforeRename, // the temporary file is complete and flushed, the rename never happens
    };

    FailingStore(fs::path dir, FailAt at)
        : FileKeyValueStore(std::move(dir))
        , m_at(at)
    {
    }

protected:
    bool writeBytes(int fd, std::string_view bytes) override
    {
        if (m_at != FailAt::HalfWritten)
            return FileKeyValueStore::writeBytes(fd, bytes);
        FileKeyValueStore::writeBytes(fd, bytes.substr(0, bytes.size() / 2));
        errno = ENOSPC;
        return false;
    }
    bool replaceFile(const fs::path& from, const fs::path& to) override
    {
        if (m_at != FailAt::BeforeRename)
            return FileKeyValueStore::replaceFile(from, to);
        errno = EIO;
        return false;
    }

private:
    FailAt m_at;
};

void PrintTo(FailingStore::FailAt at, std::ostream* os)
{
    *os << (at == FailingStore::FailAt::HalfWritten ? "half written" : "before rename");
}

class InterruptedWrite : public testing::TestWithParam<FailingStore::FailAt>
{
};

TEST_P(InterruptedWrite, LeavesTheOldValueWhole)
{
    TempDir dir;
    FileKeyValueStore healthy(dir.path());
    ASSERT_TRUE(healthy.set("zenoblast-highscore", "12345"));

    FailingStore failing(dir.path(), GetParam());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(failing.set("zenoblast-highscore", "99999999"));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(failing.get("zenoblast-highscore"), "12345");
    EXPECT_EQ(FileKeyValueStore(dir.path()).get("zenoblast-highscore"), "12345");
    EXPECT_EQ(healthy.keys(), std::vector<std::string> { "zenoblast-highscore" });
    EXPECT_EQ(countEntries(dir.path()), 1u); // the partial temporary file was removed

    // The store is still usable once the fault is gone.
    EXPECT_TRUE(healthy.set("zenoblast-highscore", "99999999"));
    EXPECT_EQ(healthy.get("zenoblast-highscore"), "99999999");
}

INSTANTIATE_TEST_SUITE_P(FileKeyValueStore, InterruptedWrite,
    testing::Values(FailingStore::FailAt::HalfWritten, FailingStore::FailAt::BeforeRename),
    [](const testing::TestParamInfo<FailingStore::FailAt>& row) {
        return row.param == FailingStore::FailAt::HalfWritten ? std::string("half_written")
                                                              : std::string("before_rename");
    });

TEST(FileKeyValueStore, TemporaryFilesLeftByACrashAreNotKeys)
{
    TempDir dir;
    FileKeyValueStore store(dir.path());
    ASSERT_TRUE(store.set("zenoblast-highscore", "10"));
    std::ofstream(dir.path() / ".zenoblast-highscore.Ab12Cd") << "999";
    EXPECT_EQ(store.keys(), std::vector<std::string> { "zenoblast-highscore" });
    EXPECT_EQ(store.get("zenoblast-highscore"), "10");
}

// Ages a file as if it had been left by a run long gone.
void makeOld(const fs::path& path)
{
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

TEST(FileKeyValueStore, TheNextWriteRemovesOnlyOurOwnDeadLeftovers)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser keeps its store in localStorage; Node's file emulation does not fail or list as a "
                    "real file system does";
#endif
    TempDir dir;
    FileKeyValueStore store(dir.path());
    ASSERT_TRUE(store.set("zenoblast-highscore", "10"));
    // Left by writes that were killed, of this key and of another.
    for (const char* name :
        { ".zenoblast-highscore.Ab12Cd", ".zenoblast-highscore.zzzzzz", ".zenoblast-display-mode.Q1w2E3" }) {
        std::ofstream(dir.path() / name) << "999";
        makeOld(dir.path() / name);
    }
    // Not ours, or not dead: a file of the user's, names that only look alike, a write that is young, one that is
    // still locked by its writer.
    const std::vector<std::string> kept = { "notes.txt", ".zenoblast-highscore.Ab12C", ".zenoblast-highscore.Ab-2Cd",
        "..zenoblast-highscore.Ab12Cd", ".zenoblast-highscore.Young1", ".zenoblast-highscore.Locked" };
    for (const std::string& name : kept) {
        std::ofstream(dir.path() / name) << "1";
        if (name != ".zenoblast-highscore.Young1")
            makeOld(dir.path() / name);
    }
    const int lockedFd = ::open((dir.path() / ".zenoblast-highscore.Locked").c_str(), O_RDONLY);
    ASSERT_GE(lockedFd, 0);
    ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);

    ASSERT_TRUE(store.set("zenoblast-display-mode", "crt"));
    ::close(lockedFd);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    expected.push_back(".lock"); // the store's own, kept for the next write
    expected.push_back("zenoblast-display-mode");
    expected.push_back("zenoblast-highscore");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(store.get("zenoblast-highscore"), "10");
}

TEST(FileKeyValueStore, ARewrittenValueKeepsItsPermissions)
{
    TempDir dir;
    FileKeyValueStore store(dir.path());
    for (const fs::perms mode : { fs::perms(0644), fs::perms(0640), fs::perms(0600), fs::perms(0444) }) {
        ASSERT_TRUE(store.set("zenoblast-highscore", "10"));
        fs::permissions(dir.path() / "zenoblast-highscore", mode);
        ASSERT_TRUE(store.set("zenoblast-highscore", "20"));
        EXPECT_EQ(fs::status(dir.path() / "zenoblast-highscore").permissions(), mode) << int(mode);
        fs::permissions(dir.path() / "zenoblast-highscore", fs::perms(0644));
    }
    // A new value gets the permissions of any new file, not those of a private temporary file.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(store.set("zenoblast-display-mode", "crt"));
    ::umask(old);
    EXPECT_EQ(fs::status(dir.path() / "zenoblast-display-mode").permissions(), fs::perms(0644));
}

TEST(FileKeyValueStore, AbsentAndUnreadableAreTold)
{
    TempDir dir;
    FileKeyValueStore store(dir.path());
    EXPECT_EQ(store.read("zenoblast-highscore").state, StoredText::State::Absent);
    ASSERT_TRUE(store.set("zenoblast-highscore", "7"));
    const StoredText present = store.read("zenoblast-highscore");
    EXPECT_EQ(present.state, StoredText::State::Present);
    EXPECT_EQ(present.text, "7");
    fs::create_directory(dir.path() / "zenoblast-display-mode");
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.read("zenoblast-display-mode").state, StoredText::State::Unreadable);
    EXPECT_EQ(store.read("../escape").state, StoredText::State::Unreadable);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FileKeyValueStore(dir.path() / "missing").read("zenoblast-highscore").state, StoredText::State::Absent);
}

TEST(FileKeyValueStore, AValueLinkedFromElsewhereIsWrittenWhereTheLinkLeads)
{
    TempDir dir;
    fs::create_directories(dir.path() / "dotfiles");
    fs::create_directories(dir.path() / "store");
    std::ofstream(dir.path() / "dotfiles" / "best") << "10";
    // Relative, as a link made inside the folder usually is; the second hop is absolute.
    fs::create_symlink("../dotfiles/hop", dir.path() / "store" / "zenoblast-highscore");
    fs::create_symlink(dir.path() / "dotfiles" / "best", dir.path() / "dotfiles" / "hop");

    FileKeyValueStore store(dir.path() / "store");
    ASSERT_TRUE(store.set("zenoblast-highscore", "20"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "store" / "zenoblast-highscore"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dotfiles" / "hop"));
    EXPECT_EQ(store.get("zenoblast-highscore"), "20");
    std::ifstream target(dir.path() / "dotfiles" / "best");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "20");
    // Nothing left beside the target but the target itself.
    EXPECT_EQ(countEntries(dir.path() / "dotfiles"), 2u);
}

struct BrokenLinkCase
{
    const char* name;
    const char* link; // where the value's link points, relative to the store directory
    bool written; // whether the value lands at the link's end
    const char* says; // the store's one line when it does not
};

class BrokenLink : public testing::TestWithParam<BrokenLinkCase>
{
};

// A link whose end is not there yet is written through (the file is made where it points); one that cannot end, or
// ends in a folder that is missing, fails with a line that names it. The link itself stays as it was either way.
TEST_P(BrokenLink, IsWrittenThroughOrRefusedWithAMessage)
{
    TempDir dir;
    fs::create_directories(dir.path() / "store");
    fs::create_directories(dir.path() / "dotfiles");
    const fs::path value = dir.path() / "store" / "zenoblast-highscore";
    fs::create_symlink(GetParam().link, value);
    if (std::string_view(GetParam().name) == "loop")
        fs::create_symlink("zenoblast-highscore", dir.path() / "store" / "hop");

    FileKeyValueStore store(dir.path() / "store");
    testing::internal::CaptureStderr();
    const bool stored = store.set("zenoblast-highscore", "20");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored, GetParam().written) << said;
    EXPECT_TRUE(fs::is_symlink(value));
    EXPECT_EQ(fs::read_symlink(value), GetParam().link);
    if (GetParam().written) {
        EXPECT_EQ(store.get("zenoblast-highscore"), "20");
    } else {
#ifndef __EMSCRIPTEN__ // Node's console is not captured there: the refusal above is what counts
        EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
        EXPECT_NE(said.find(value.parent_path().string()), std::string::npos) << said;
#endif
    }
}

INSTANTIATE_TEST_SUITE_P(FileKeyValueStore, BrokenLink,
    testing::Values(BrokenLinkCase { "dangling", "../dotfiles/best", true, "" },
        BrokenLinkCase { "into_a_missing_folder", "../gone/best", false, "cannot create a file in" },
        BrokenLinkCase { "loop", "hop", false, "too many symbolic links" }),
    test::CaseName {});

TEST(FileKeyValueStore, ValuesOverTheLimitAreUnreadableAndNeverWritten)
{
    TempDir dir;
    FileKeyValueStore store(dir.path());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.set("zenoblast-highscore", std::string(kMaxStoreValueSize + 1, '7')));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.read("zenoblast-highscore").state, StoredText::State::Absent);
    ASSERT_TRUE(store.set("zenoblast-highscore", std::string(kMaxStoreValueSize, '7')));
    EXPECT_EQ(store.read("zenoblast-highscore").text.size(), kMaxStoreValueSize);

    std::ofstream(dir.path() / "zenoblast-highscore", std::ios::app) << '7';
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.read("zenoblast-highscore").state, StoredText::State::Unreadable);
    EXPECT_EQ(store.get("zenoblast-highscore"), std::nullopt);
    const std::string said = testing::internal::GetCapturedStderr();
#ifndef __EMSCRIPTEN__ // Node's file emulation answers stat in its own way: there the state above is what counts
    EXPECT_NE(said.find("longer than"), std::string::npos) << said;
#endif

    MemoryKeyValueStore memory;
    EXPECT_FALSE(memory.set("zenoblast-highscore", std::string(kMaxStoreValueSize + 1, '7')));
}

#ifndef __EMSCRIPTEN__ // no threads in the browser build
// update() holds the store's lock from its read to its write: a second update, from another store object on the
// same directory (as another program would have), waits until the first has written and then sees its value.
TEST(FileKeyValueStore, UpdatesOfOneDirectoryTakeTurns)
{
    TempDir dir;
    FileKeyValueStore first(dir.path());
    FileKeyValueStore second(dir.path());
    std::future<KeyValueStore::UpdateResult> later;
    std::string secondSaw;
    const auto result = first.update("zenoblast-scores", [&](const StoredText& current) {
        EXPECT_EQ(current.state, StoredText::State::Absent);
        later = std::async(std::launch::async, [&] {
            return second.update("zenoblast-scores", [&](const StoredText& seen) {
                secondSaw = seen.text;
                return std::optional<std::string>(seen.text + ",b");
            });
        });
        EXPECT_EQ(later.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        return std::optional<std::string>("a");
    });
    EXPECT_EQ(result, KeyValueStore::UpdateResult::Written);
    EXPECT_EQ(later.get(), KeyValueStore::UpdateResult::Written);
    EXPECT_EQ(secondSaw, "a");
    EXPECT_EQ(first.get("zenoblast-scores"), "a,b");
    EXPECT_EQ(first.update("zenoblast-scores", [](const StoredText&) { return std::nullopt; }),
        KeyValueStore::UpdateResult::Unchanged);
    EXPECT_EQ(first.keys(), std::vector<std::string> { "zenoblast-scores" }); // the lock file is no key
}
#endif

class EnvVar
{
public:
    EnvVar(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(FileKeyValueStore, DefaultDirectoryFollowsXdgThenHome)
{
    {
        EnvVar xdg("XDG_CONFIG_HOME", "/tmp/xdg");
        EnvVar home("HOME", "/home/pilot");
        EXPECT_EQ(FileKeyValueStore::defaultDirectory(), fs::path("/tmp/xdg/zenoblast"));
    }
    {
        EnvVar xdg("XDG_CONFIG_HOME", "relative/dir"); // not absolute: ignored
        EnvVar home("HOME", "/home/pilot");
        EXPECT_EQ(FileKeyValueStore::defaultDirectory(), fs::path("/home/pilot/.config/zenoblast"));
    }
    {
        EnvVar xdg("XDG_CONFIG_HOME", nullptr);
        EnvVar home("HOME", nullptr);
        EXPECT_TRUE(FileKeyValueStore::defaultDirectory().empty());
    }
}

TEST(MemoryKeyValueStore, KeepsValuesAndListsKeysSorted)
{
    MemoryKeyValueStore store;
    EXPECT_EQ(store.get("b"), std::nullopt);
    EXPECT_TRUE(store.set("b", "2"));
    EXPECT_TRUE(store.set("a", "1"));
    EXPECT_TRUE(store.set("b", "3"));
    EXPECT_EQ(store.get("b"), "3");
    EXPECT_EQ(store.keys(), (std::vector<std::string> { "a", "b" }));
}

} // namespace
} // namespace zb
