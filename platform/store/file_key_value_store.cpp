#include "platform/store/file_key_value_store.h"

#include "platform/store/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zb {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every path out of set().
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

void logRefusedKey(std::string_view key)
{
    std::fprintf(stderr, "[STORE] refused key \"%.*s\": only A-Z a-z 0-9 . _ - are allowed\n",
        static_cast<int>(key.size()), key.data());
}

} // namespace

FileKeyValueStore::FileKeyValueStore(fs::path directory)
    : m_directory(std::move(directory))
{
}

fs::path FileKeyValueStore::defaultDirectory()
{
    // The XDG base directory rules say a relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "zenoblast";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "zenoblast";
    return {};
}

std::optional<std::string> FileKeyValueStore::get(std::string_view key) const
{
    StoredText stored = read(key);
    if (stored.state != StoredText::State::Present)
        return std::nullopt;
    return std::move(stored.text);
}

StoredText FileKeyValueStore::read(std::string_view key) const
{
    using State = StoredText::State;
    if (!isValidStoreKey(key)) {
        logRefusedKey(key);
        return { State::Unreadable, {} };
    }
    if (m_directory.empty())
        return {};
    // Only "no such file" means absent. Opening the file itself answers that without listing the directory, which
    // a directory of mode 0300 does not allow; a FIFO must not block the game, hence O_NONBLOCK.
    const fs::path path = m_directory / std::string(key);
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return {};
        std::fprintf(stderr, "[STORE] cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return { State::Unreadable, {} };
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "[STORE] cannot read %s: not a regular file\n", path.c_str());
        return { State::Unreadable, {} };
    }
    const auto tooLong = [&] {
        std::fprintf(stderr, "[STORE] cannot read %s: longer than %zu bytes\n", path.c_str(), kMaxStoreValueSize);
        return StoredText { State::Unreadable, {} };
    };
    if (static_cast<unsigned long long>(info.st_size) > kMaxStoreValueSize)
        return tooLong();
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            std::fprintf(stderr, "[STORE] cannot read %s: %s\n", path.c_str(), std::strerror(errno));
            return { State::Unreadable, {} };
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kMaxStoreValueSize) // grown since fstat
            return tooLong();
    }
    return { State::Present, std::move(text) };
}

void FileKeyValueStore::removeLeftovers() const
{
    // Our temporary names: "." + key + "." + six characters from mkstemp. Anything else is not ours to remove.
    const auto isOurTemporary = [](std::string_view name) {
        if (name.size() < 9 || name.front() != '.' || name[name.size() - 7] != '.')
            return false;
        const std::string_view suffix = name.substr(name.size() - 6);
        const bool randomPart = std::all_of(suffix.begin(), suffix.end(),
            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
        return randomPart && isValidStoreKey(name.substr(1, name.size() - 8));
    };
    // A write holds its lock from the moment its file exists; the age test also covers the instant in between.
    constexpr time_t kMinimumAgeSec = 10;

    FileDescriptor dirFd(::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return;
    DIR* dir = ::fdopendir(::dup(dirFd.get()));
    if (!dir)
        return; // not listable (mode 0300): nothing is cleaned, nothing else changes
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!isOurTemporary(name))
            continue;
        FileDescriptor fd(::openat(dirFd.get(), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat info
        {
        };
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || now - info.st_mtime < kMinimumAgeSec)
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd.get(), entry->d_name, 0);
    }
    ::closedir(dir);
}

int FileKeyValueStore::lockDirectory()
{
    if (m_directory.empty())
        return -1;
    std::error_code ignored;
    fs::create_directories(m_directory, ignored);
    // Its own file: a value's file is replaced by every write, and a lock on it would go with the old file.
    const fs::path path = m_directory / ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); // made by another user
    if (fd < 0)
        return -1; // a directory we cannot write to: no write will succeed either, so nothing can race
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

KeyValueStore::UpdateResult FileKeyValueStore::update(std::string_view key, const Change& change)
{
    if (!isValidStoreKey(key))
        return KeyValueStore::update(key, change); // nothing on disk to hold: the change sees Unreadable
    FileDescriptor lock(lockDirectory());
    std::optional<std::string> next = change(read(key));
    if (!next)
        return UpdateResult::Unchanged;
    return writeLocked(key, *next) ? UpdateResult::Written : UpdateResult::Failed;
}

bool FileKeyValueStore::set(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key)) {
        logRefusedKey(key);
        return false;
    }
    FileDescriptor lock(lockDirectory());
    return writeLocked(key, value);
}

namespace {

// Where a write of `path` must land: the file at the end of its chain of symbolic links (relative links are taken
// from the link's own folder). Empty for a chain that does not end.
fs::path followLinks(fs::path path)
{
    constexpr int kMaxLinks = 40; // as the kernel allows
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

} // namespace

bool FileKeyValueStore::writeLocked(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key)) {
        logRefusedKey(key);
        return false;
    }
    if (value.size() > kMaxStoreValueSize)
        return fail("value too long for", m_directory / std::string(key), 0);
    if (m_directory.empty())
        return fail("no store directory (neither XDG_CONFIG_HOME nor HOME is set)", m_directory, 0);

    std::error_code dirError;
    fs::create_directories(m_directory, dirError);
    if (dirError)
        return fail("cannot create the store directory", m_directory, dirError.value());

    removeLeftovers();

    const fs::path target = followLinks(m_directory / std::string(key));
    if (target.empty())
        return fail("too many symbolic links at", m_directory / std::string(key), ELOOP);
    const fs::path targetDirectory = target.parent_path();
    struct stat oldInfo
    {
    };
    const mode_t mode = ::stat(target.c_str(), &oldInfo) == 0 && S_ISREG(oldInfo.st_mode)
        ? (oldInfo.st_mode & 07777)
        : static_cast<mode_t>(newFileMode());
    // The leading dot keeps the temporary name out of the key space, so keys() never lists it.
    std::string temp = (targetDirectory / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return fail("cannot create a file in", targetDirectory, errno);
    // Held until the file is renamed or removed, and dropped by the kernel if this process dies.
    ::flock(fd.get(), LOCK_EX);

    const auto abandon = [&](std::string_view what, int error) {
        fd.close();
        ::unlink(temp.c_str());
        return fail(what, target, error);
    };
    if (::fchmod(fd.get(), mode) != 0)
        return abandon("cannot set the permissions of", errno);
    if (!writeBytes(fd.get(), value))
        return abandon("cannot write the new value of", errno);
    if (::fsync(fd.get()) != 0)
        return abandon("cannot flush the new value of", errno);
    if (fd.close() != 0)
        return abandon("cannot close the new value of", errno);
    if (!replaceFile(temp, target))
        return abandon("cannot replace", errno);

    // The rename is durable only once the directory entry is on disk too. Failing here does not lose the value
    // for this run, so it is not reported as a failed write.
    FileDescriptor dir(::open(targetDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

std::vector<std::string> FileKeyValueStore::keys() const
{
    std::vector<std::string> out;
    std::error_code error;
    fs::directory_iterator it(m_directory, error);
    if (error)
        return out;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (isValidStoreKey(name) && entry.is_regular_file(typeError))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool FileKeyValueStore::writeBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool FileKeyValueStore::replaceFile(const fs::path& from, const fs::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileKeyValueStore::fail(std::string_view what, const fs::path& path, int error)
{
    if (!m_failureLogged) {
        m_failureLogged = true;
        std::fprintf(stderr, "[STORE] %.*s %s%s%s; values will not be saved\n", static_cast<int>(what.size()),
            what.data(), path.c_str(), error ? ": " : "", error ? std::strerror(error) : "");
    }
    return false;
}

} // namespace zb
