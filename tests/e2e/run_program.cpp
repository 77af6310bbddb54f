/*
 * Helpers shared by the end-to-end tests: a scratch directory for each test, ways to run the built
 * program through a shell and collect its exit status and combined output, and readers for the
 * JSON state dumps and PNG screenshots it writes. Every argument is single-quoted before the
 * command reaches popen, so paths with spaces or quotes pass through unchanged. A run that ends
 * normally answers the program's own exit code; anything else answers -1. Screenshots are decoded
 * to RGBA so that peak can measure the brightness inside a box.
 */
#include "tests/e2e/run_program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zb::test {

ScratchDir::ScratchDir()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Joining suite name, test name and process id keeps separate tests and parallel test
    // processes out of each other's directories; remove_all first clears anything left by an
    // earlier run.
    m_path = std::filesystem::temp_directory_path()
        / ("zb-e2e-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quote(const std::string& arg)
{
    std::string out = "'";
    for (const char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int runZenoblast(const std::vector<std::string>& args, std::string* output)
{
    return runZenoblastWith({}, args, output);
}

int runZenoblastWith(const std::string& shellPrefix, const std::vector<std::string>& args, std::string* output)
{
    std::string command = shellPrefix + quote(ZB_EXECUTABLE);
    for (const std::string& arg : args)
        command += " " + quote(arg);
    // Merging stderr into the pipe lets callers search usage and error messages in output.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer {};
    std::string text;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        text.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // A child killed by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUnderX(
    const ScratchDir& dir, const std::string& script, const std::string& screen, const std::string& environment)
{
    writeTextFile(dir / "run.sh", script);
    const std::string command = environment + " ZB='" + std::string(ZB_EXECUTABLE) + "' D='" + dir.path().string()
        + "' '" ZB_XRUN "' -s " + screen + " bash '" + (dir / "run.sh") + "' > '" + (dir / "run.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JsonValue readJsonFile(const std::string& path)
{
    std::ifstream in(path);
    const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::optional<JsonValue> value = parseJson(text);
    if (!value)
        throw std::runtime_error("not JSON: " + path);
    return *value;
}

void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

int Picture::peak(int x0, int y0, int x1, int y1) const
{
    int best = 0;
    // The box is half-open, [x0, x1) by [y0, y1), and clamped to the image; an empty box gives 0.
    // Only RGB is scanned, not alpha.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            for (int c = 0; c < 3; ++c)
                best = std::max(
                    best, int(rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + std::size_t(c)]));
    return best;
}

Picture readPng(const std::string& path)
{
    Picture picture;
    int channels = 0;
    // Requesting 4 channels gives every pixel 4 bytes whatever the file stores, which the indexing
    // in peak relies on.
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (!data)
        throw std::runtime_error("not a PNG: " + path);
    picture.rgba.assign(data, data + std::size_t(picture.width) * std::size_t(picture.height) * 4);
    stbi_image_free(data);
    return picture;
}

} // namespace zb::test
