/*
 * Keeps one file per key under the store directory. get() reads a whole regular file, and keys()
 * lists the valid regular file names, sorted. set() writes the value to a dot-named temporary
 * file, flushes and closes it, renames it over the key's file through the replaceFile() seam, then
 * flushes the directory. Failures in set() go through fail(), which logs only the first one in the
 * store's lifetime, so a read-only directory yields one message, not one per save.
 */
#include "platform/surface/file_key_value_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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
        // Returns close()'s own result so that set() can treat a failed close as a failed write;
        // m_fd is reset so the destructor never closes it twice.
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
    if (!isValidStoreKey(key)) {
        logRefusedKey(key);
        return std::nullopt;
    }
    if (m_directory.empty())
        return std::nullopt;
    const fs::path path = m_directory / std::string(key);
    std::error_code error;
    // is_regular_file follows a symbolic link. A missing file, a directory or a stat error all
    // give nullopt, and the error code keeps it from throwing.
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        std::fprintf(stderr, "[STORE] could not read %s\n", path.c_str());
        return std::nullopt;
    }
    // An empty file yields an empty string, not nullopt.
    return std::move(contents).str();
}

bool FileKeyValueStore::set(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key)) {
        logRefusedKey(key);
        return false;
    }
    if (m_directory.empty())
        return fail("no store directory (neither XDG_CONFIG_HOME nor HOME is set)", m_directory, 0);

    std::error_code dirError;
    // Does nothing when the directory already exists.
    fs::create_directories(m_directory, dirError);
    if (dirError)
        return fail("cannot create the store directory", m_directory, dirError.value());

    const fs::path target = m_directory / std::string(key);
    // The leading dot keeps the temporary name out of the key space, so keys() never lists it.
    std::string temp = (m_directory / ("." + std::string(key) + ".XXXXXX")).string();
    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return fail("cannot create a file in", m_directory, errno);

    // errno is passed in as an argument, so it is read before the close() and unlink() here can
    // change it.
    const auto abandon = [&](std::string_view what, int error) {
        fd.close();
        ::unlink(temp.c_str());
        return fail(what, target, error);
    };
    if (!writeBytes(fd.get(), value))
        return abandon("cannot write the new value of", errno);
    if (::fsync(fd.get()) != 0)
        return abandon("cannot flush the new value of", errno);
    if (fd.close() != 0)
        return abandon("cannot close the new value of", errno);
    // The rename is the only step that touches the key's file; every earlier failure leaves the
    // old value as it was and removes the temporary file.
    if (!replaceFile(temp, target))
        return abandon("cannot replace", errno);

    // The rename is durable only once the directory entry is on disk too. Failing here does not lose the value
    // for this run, so it is not reported as a failed write.
    FileDescriptor dir(::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
        // Dot-leading names, such as leftover temporary files, fail isValidStoreKey. The sort is
        // needed because directory order is unspecified.
        if (isValidStoreKey(name) && entry.is_regular_file(typeError))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool FileKeyValueStore::writeBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // Loops because write() may take only part of the bytes; on failure errno is left as
        // write() set it, for set() to report.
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
    // Later failures still return false but print nothing.
    if (!m_failureLogged) {
        m_failureLogged = true;
        std::fprintf(stderr, "[STORE] %.*s %s%s%s; values will not be saved\n", static_cast<int>(what.size()),
            what.data(), path.c_str(), error ? ": " : "", error ? std::strerror(error) : "");
    }
    return false;
}

} // namespace zb
