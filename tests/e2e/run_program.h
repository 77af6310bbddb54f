#pragma once

#include "tests/support/json_value.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb::test {

// A scratch directory for one test, removed afterwards.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Runs the zenoblast executable with these arguments (shell-quoted here) and answers its exit status.
int runZenoblast(const std::vector<std::string>& args, std::string* output = nullptr);
// The same, after a shell prefix (limits, a change of user) that ends by running the program.
int runZenoblastWith(const std::string& shellPrefix, const std::vector<std::string>& args, std::string* output);

JsonValue readJsonFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The brightest channel of the brightest pixel in the box, 0..255.
    int peak(int x0, int y0, int x1, int y1) const;
};

Picture readPng(const std::string& path);

} // namespace zb::test
