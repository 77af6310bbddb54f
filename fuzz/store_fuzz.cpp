// The store, the stored best score and the score table: any bytes a user (or a broken disk) leaves in the score file
// or the table's file, any key a hand-edited directory holds, and a game's score or row written over them.

#include "fuzz/fuzz_check.h"
#include "game/play/score_table.h"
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

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The same bytes as the stored score table, and a game's row added to it: a table that parses gains the row at the
// rank it reads; one that is there but does not parse is first kept whole under the aside key; one over the limit is
// left byte for byte and nothing is written.
void checkScoreTable(const std::string& stored, long long score)
{
    namespace fs = std::filesystem;
    const fs::path dir = scratch() / "table";
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream out(dir / std::string(zb::SCORE_TABLE_KEY), std::ios::binary);
        out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    }
    zb::FileKeyValueStore store(dir);
    const bool readable = stored.size() <= zb::kMaxStoreValueSize;
    const std::optional<zb::ScoreTable> parsed = readable ? zb::ScoreTable::parse(stored) : std::nullopt;
    const zb::ScoreRow row { "FUZ", score, 1, {} };
    const std::optional<int> rank = zb::storeScoreRow(store, row, zb::loadScoreTable(store));
    const zb::StoredText aside = store.read(zb::SCORE_TABLE_ASIDE_KEY);
    const std::string after = fileBytes(dir / std::string(zb::SCORE_TABLE_KEY));
    if (!readable) {
        ZB_FUZZ_CHECK(!rank && after == stored && aside.state == zb::StoredText::State::Absent);
        return;
    }
    if (!parsed) {
        ZB_FUZZ_CHECK(aside.state == zb::StoredText::State::Present && aside.text == stored);
        ZB_FUZZ_CHECK(rank == zb::ScoreTable().rankOf(score));
    } else {
        ZB_FUZZ_CHECK(aside.state == zb::StoredText::State::Absent);
        ZB_FUZZ_CHECK(rank == parsed->rankOf(score));
    }
    if (!rank)
        return;
    const std::optional<zb::ScoreTable> written = zb::ScoreTable::parse(after);
    ZB_FUZZ_CHECK(written && written->rows().at(static_cast<std::size_t>(*rank)) == row);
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
    ZB_FUZZ_CHECK(fileBytes(file) == (written ? std::to_string(score) : stored));

    // A table holds scores the game can make, whole numbers exact in a double.
    checkScoreTable(stored, score % (1LL << 53));
    return 0;
}
