/*
 * Replaces a file's contents so the old file stays whole until the new bytes are on disk. open()
 * picks a temporary file beside the target, or the target itself for a device, pipe or unwritable
 * directory; write() appends to it; commit() flushes, closes and renames it into place. A failing
 * step stores its message and abandon() closes the descriptor and deletes the temporary file.
 */
#include "platform/store/replacing_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {

namespace fs = std::filesystem;

// Parses the octal field of the "Umask:" line, e.g. "Umask:\t0022" gives 0666 & ~022 = 0644;
// without the file or the line the answer is 0644.
unsigned newFileMode()
{
    // umask() can only be read by setting it, which would race with other threads creating files.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return 0666u & ~static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644u;
}

ReplacingFile::~ReplacingFile()
{
    abandon();
}

void ReplacingFile::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool ReplacingFile::fail(std::string_view what, int cause)
{
    m_error = std::string(what) + " " + m_target.string() + (cause ? std::string(": ") + std::strerror(cause) : "");
    abandon();
    return false;
}

bool ReplacingFile::open(const fs::path& target)
{
    abandon();
    m_error.clear();
    m_target = target;
    // A symbolic link stays a link: the file it names is the one replaced.
    fs::path real = target;
    std::error_code ignored;
    // When the link cannot be resolved, the link path itself is used.
    if (fs::is_symlink(target, ignored)) {
        const fs::path resolved = fs::canonical(target, ignored);
        if (!ignored)
            real = resolved;
    }

    struct stat info
    {
    };
    const bool exists = ::stat(real.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return fail("cannot write", EISDIR);
    // A device, pipe or other non-regular file is opened for writing in place, neither created nor
    // truncated.
    if (exists && !S_ISREG(info.st_mode)) {
        m_fd = ::open(real.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return m_fd >= 0 || fail("cannot open", errno);
    }

    const fs::path directory = real.has_parent_path() ? real.parent_path() : fs::path(".");
    // The temporary file sits in the target's own directory, so the final rename stays within one
    // file system.
    std::string temp = (directory / ("." + real.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A directory we may not create files in can still hold a file we may write: write it in place.
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            // This fallback truncates the target at once, so from here the old contents are not
            // kept.
            m_fd = ::open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
            return m_fd >= 0 || fail("cannot open", errno);
        }
        return fail("cannot create a file beside", errno);
    }
    m_fd = fd;
    m_temp = std::move(temp);
    m_target = real;
    // mkostemp creates the file for its owner only, so the mode is set here: an existing file's
    // bits, special bits included, or the umask default.
    const mode_t mode = exists ? (info.st_mode & 07777) : static_cast<mode_t>(newFileMode());
    if (::fchmod(m_fd, mode) != 0)
        return fail("cannot set the permissions of", errno);
    return true;
}

bool ReplacingFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0)
        return false;
    // Only a regular file can be flushed; a pipe or terminal answers EINVAL, which is no failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail("cannot flush", errno);
    // Cleared before close() so that a failed close is not closed again by abandon(), which still
    // removes the temporary file.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail("cannot write", errno);
    if (!m_temp.empty()) {
        if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
            return fail("cannot replace", errno);
        // Cleared so that the destructor's abandon() has nothing to unlink once the file has its
        // final name.
        m_temp.clear();
    }
    return true;
}

bool replaceFileContents(const fs::path& target, std::string_view bytes, std::string* error)
{
    ReplacingFile file;
    // Each step runs only if the one before succeeded, so error() describes the first failure.
    if (file.open(target) && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

} // namespace zb
