#include "printing/GCODEReadingWorkers.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr std::size_t kStrandsPerChunk = GCODEModel::kMaxVertices / 10;

// The line as the reader acts on it: a plain move's words, a line for the general reader, or
// nothing (not a command).
void recordLine(std::string_view line, decltype(GCODEReadingWorkers::Block::records)& records)
{
    std::size_t comment = line.find(';');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    if (line.size() < 2 || line[0] != 'G')
        return;
    char third = line.size() > 2 ? line[2] : '\0';
    bool move = (line[1] == '0' || line[1] == '1') && third != '0' && third != '1' && third != '2';
    GCODEReadingWorkers::LineRecord record;
    if (!move || !record.words.read(line))
        record.text = line;
    records.push_back(record);
}

}  // namespace

GCODEReadingWorkers::GCODEReadingWorkers(StrandBuilder builder, GCODEModelsContainer& models)
    : m_builder(builder)
    , m_models(models)
    , m_pool(workerCount())
{
    m_strandSlots.resize(2 * static_cast<std::size_t>(workerCount()));
    m_strandSlots[0].moves.reserve(kStrandsPerChunk);
    addPlace();
}

void GCODEReadingWorkers::addPlace()
{
    m_built.emplace_back();
    if (m_models.hasSpareChunk())
        m_built.back().emplace(m_models.takeChunk());
}

int GCODEReadingWorkers::workerCount()
{
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 7u));
}

void GCODEReadingWorkers::startReading(std::FILE* input, GCODEReadBuffer first)
{
    m_input = input;
    m_blockSize = first.size();
    m_blockSlots.resize(static_cast<std::size_t>(workerCount()) + 1);
    BlockSlot& slot = m_blockSlots[0];
    slot.size = first.size();
    slot.bytes = std::move(first);
    slot.done = m_pool.add_task([&slot] { splitBlock(slot); });
    m_nextToRead = 1;
    m_turn = 1;
    for (std::size_t k = 1; k < m_blockSlots.size(); ++k)
        submitRead();
}

// Workers read the blocks, in turn and in file order, and split them at once; the reading
// thread neither copies the file nor waits on the pages its blocks fill.
void GCODEReadingWorkers::submitRead()
{
    std::size_t number = m_nextToRead++;
    BlockSlot& slot = m_blockSlots[number % m_blockSlots.size()];
    slot.done = m_pool.add_task([this, number, &slot] {
        {
            std::unique_lock lock(m_turnLock);
            m_turnWake.wait(lock, [this, number] { return m_turn == number; });
            // The turn passes on even when reading fails, so that no later block waits forever.
            struct PassTurn {
                GCODEReadingWorkers& owner;
                ~PassTurn()
                {
                    ++owner.m_turn;
                    owner.m_turnWake.notify_all();
                }
            } pass { *this };
            slot.size = 0;
            if (m_input && !m_inputEnded) {
                slot.bytes.resize(m_blockSize);
                slot.size = std::fread(slot.bytes.data(), 1, slot.bytes.size(), m_input);
                m_inputEnded = slot.size < slot.bytes.size();
            }
        }
        splitBlock(slot);
    });
}

const GCODEReadingWorkers::Block* GCODEReadingWorkers::nextBlock()
{
    // The block handed out before is done with: its slot reads the next block but one round.
    if (m_handedOut) {
        m_handedOut = false;
        submitRead();
    }
    BlockSlot& slot = m_blockSlots[m_nextToHand % m_blockSlots.size()];
    if (m_ended || !slot.done.valid())
        return nullptr;
    slot.done.get();
    // An empty block is the end of the file; the blocks after it read nothing either.
    if (slot.size == 0) {
        m_ended = true;
        return nullptr;
    }
    ++m_nextToHand;
    m_handedOut = true;
    return &slot.block;
}

void GCODEReadingWorkers::splitBlock(BlockSlot& slot)
{
    Block& block = slot.block;
    const char* data = slot.bytes.data();
    const char* end = data + slot.size;
    block.records.clear();
    block.lines = 0;
    // A block past the file's end read nothing, and took no room to read it in.
    if (slot.size == 0) {
        block.hasLineEnd = false;
        block.head = block.tail = std::string_view();
        return;
    }
    const char* found = static_cast<const char*>(std::memchr(data, '\n', slot.size));
    block.hasLineEnd = found != nullptr;
    if (!found) {
        block.head = std::string_view(data, slot.size);
        block.tail = std::string_view();
        return;
    }
    block.head = std::string_view(data, static_cast<std::size_t>(found - data));
    const char* start = found + 1;
    while ((found = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start))))) {
        recordLine(std::string_view(start, static_cast<std::size_t>(found - start)), block.records);
        ++block.lines;
        start = found + 1;
    }
    block.tail = std::string_view(start, static_cast<std::size_t>(end - start));
}

void GCODEReadingWorkers::startChunk()
{
    submitStrands();
    m_currentStrands = (m_currentStrands + 1) % m_strandSlots.size();
    StrandSlot& next = m_strandSlots[m_currentStrands];
    if (next.done.valid())
        next.done.get();
    next.moves.clear();
    next.moves.reserve(kStrandsPerChunk);
    addPlace();
}

void GCODEReadingWorkers::submitStrands()
{
    StrandSlot& slot = m_strandSlots[m_currentStrands];
    std::optional<GCODEModel>* place = &m_built.back();
    StrandBuilder builder = m_builder;
    slot.done = m_pool.add_task([place, &slot, builder] {
        GCODEModel& chunk = place->has_value() ? **place : place->emplace();
        for (const GCODEStrandMove& move : slot.moves)
            builder(chunk, move);
    });
}

void GCODEReadingWorkers::finish(std::vector<GCODEModel>& chunks)
{
    submitStrands();
    for (StrandSlot& slot : m_strandSlots) {
        if (slot.done.valid())
            slot.done.get();
    }
    for (std::optional<GCODEModel>& built : m_built)
        chunks.push_back(std::move(*built));
    m_built.clear();
}

void GCODEReadingWorkers::calcColours(std::vector<GCODEModel>& chunks)
{
    std::vector<std::future<void>> done;
    done.reserve(chunks.size());
    for (GCODEModel& chunk : chunks)
        done.push_back(m_pool.add_task([&chunk] { chunk.calcColours(); }));
    for (std::future<void>& one : done)
        one.get();
}
