// The store and the stored best score: any bytes a user (or a broken disk) leaves in the score file, any key a
// hand-edited directory holds, and a game's score written over them.

#include "fuzz/fuzz_check.h"
#include "game/play/scoring.h"
#include "platform/store/file_key_value_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& scratch()
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zb-fuzz-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    long long score = 0;
    std::memcpy(&score, data, sizeof score);
    score = score < 0 ? -(score + 1) : score; // scores are never negative
    std::string stored(reinterpret_cast<const char*>(data) + 8, size - 8);
    // A low score bit asks for the stored text padded with blanks to within a few bytes of the store's limit, either
    // side of it: a number the parser still reads, which past the limit must be left alone all the same.
    const bool nearLimit = (score & 1) != 0 && !stored.empty();
    if (nearLimit)
        stored.resize(zb::kMaxStoreValueSize - 4 + static_cast<unsigned char>(stored.back()) % 9, ' ');

    // The key rules hold for any text.
    if (zb::isValidStoreKey(stored)) {
        ZB_FUZZ_CHECK(stored.front() != '.' && stored.find('/') == std::string::npos);
        zb::MemoryKeyValueStore memory;
        ZB_FUZZ_CHECK(memory.set(stored, "1") && memory.get(stored) == "1");
    }

    const std::filesystem::path file = scratch() / std::string(zb::HIGH_SCORE_KEY);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    }
    zb::FileKeyValueStore store(scratch());
    const bool readable = stored.size() <= zb::kMaxStoreValueSize;
    ZB_FUZZ_CHECK(readable ? store.get(zb::HIGH_SCORE_KEY) == stored : !store.get(zb::HIGH_SCORE_KEY));
    ZB_FUZZ_CHECK(store.read(zb::HIGH_SCORE_KEY).state
        == (readable ? zb::StoredText::State::Present : zb::StoredText::State::Unreadable));

    const std::optional<long long> best = stored.empty() ? 0 : zb::parseHighScore(stored);
    const bool written = zb::storeHighScore(store, score);
    // Written exactly when the stored text is a readable number below the score; otherwise left byte for byte.
    ZB_FUZZ_CHECK(written == (readable && best && score > *best));
    std::ifstream left(file, std::ios::binary);
    const std::string after { std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>() };
    ZB_FUZZ_CHECK(after == (written ? std::to_string(score) : stored));
    return 0;
}
