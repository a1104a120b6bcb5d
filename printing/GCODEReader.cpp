#include "printing/GCODEReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

#include <SDL_log.h>

#include "core/WorkersPool.h"
#include "graphics/r3a.h"

namespace {

constexpr float kStrandHalfWidth = 0.3f;
constexpr float kStrandHeight = 0.3f;
const CIwFVec3 kUp { 0.0f, 1.0f, 0.0f };

// Powers of ten that are exact in single precision.
constexpr float kPowersOfTen[] = { 1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f };
constexpr std::uint64_t kExactMantissa = 1u << 24;

// The longest decimal prefix of [at, end), exactly as std::from_chars reads it. The plain
// decimals a slicer writes ("-32.323") take a short path: a mantissa up to 2^24 and a power of
// ten up to 10^10 are both exact floats, so their one division rounds as the full conversion
// does. Anything else (exponents, long mantissas, "inf") goes to the full conversion.
bool parseNumber(const char* at, const char* end, float& value)
{
    const char* p = at;
    bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10u && digits < 18; ++p, ++digits)
        mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && static_cast<unsigned>(*p - '0') < 10u && digits < 18; ++p, ++digits, ++fraction)
            mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
    }
    bool plain = digits > 0 && digits < 18 && mantissa <= kExactMantissa && fraction <= 10
        && !(p < end && (*p == 'e' || *p == 'E'));
    if (plain) {
        float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    float parsed = 0.0f;
    auto [stop, error] = std::from_chars(at, end, parsed);
    if (error != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// The number that starts at pos (white space skipped): the longest decimal prefix. False
// when none is there, or it is not finite; the caller then keeps what it had.
bool numberAt(std::string_view line, std::size_t pos, float& value)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos < line.size() && line[pos] == '+')
        ++pos;
    if (pos >= line.size())
        return false;
    return parseNumber(line.data() + pos, line.data() + line.size(), value);
}

// Letters count anywhere after the command's own first character.
std::size_t findLetter(std::string_view line, char letter)
{
    if (line.size() < 2)
        return std::string_view::npos;
    return line.find(letter, 1);
}

bool hasLetter(std::string_view line, char letter) { return findLetter(line, letter) != std::string_view::npos; }

bool numberAfterLetter(std::string_view line, char letter, float& value)
{
    std::size_t at = findLetter(line, letter);
    return at != std::string_view::npos && numberAt(line, at + 1, value);
}

bool isNumberCharacter(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e'; }

// Relative moves add, the unused absolute twin assigns.
template <bool Add>
bool scanXYZ(std::string_view line, CIwFVec3& position)
{
    bool foundXY = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char letter = line[i];
        if (letter != 'X' && letter != 'Y' && letter != 'Z')
            continue;
        int axis = letter - 'X';
        float number = 0.0f;
        if (axis < 2)
            foundXY = true;
        if (numberAt(line, i + 1, number))
            position[axis] = Add ? position[axis] + number : number;
        if (axis == 2)
            break;
    }
    return foundXY;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

bool isRunCharacter(char c) { return isDigit(c) || c == '-' || c == '.'; }

// A move written the way slicers write it: "G1 Y54.2 E127.3", nothing but X, Y, Z, F
// and E words, each letter followed at once by a number of digits, sign and point only, and
// words apart. For such a line, one pass gives what the general parsers give; any other line
// is left to them.
class PlainMove {
public:
    bool prints = false;

    // False, with nothing changed, when the line is not plain.
    bool read(std::string_view line, bool relative, CIwFVec3& position, float& feedRate)
    {
        if (line.size() < 3 || line[2] != ' ')
            return line.size() == 2;
        float moved[3] = { position.x, position.y, position.z };
        float feed = feedRate;
        bool feedSeen = false;
        bool zSeen = false;
        p = line.data() + 3;
        end = line.data() + line.size();
        while (p < end) {
            if (isSeparator(*p)) {
                ++p;
                continue;
            }
            char letter = *p++;
            float value = 0.0f;
            bool valid = false;
            if (letter == 'E') {
                prints = true;
                valid = skipNumber();
            } else if (letter == 'X' || letter == 'Y' || letter == 'Z') {
                // Coordinates after the first Z are not read, absolute or relative.
                int axis = letter - 'X';
                valid = readNumber(value);
                if (!zSeen && haveValue)
                    moved[axis] = relative ? moved[axis] + value : value;
                zSeen = zSeen || axis == 2;
            } else if (letter == 'F') {
                valid = readNumber(value);
                if (!feedSeen && haveValue)
                    feed = value;
                feedSeen = true;
            }
            if (!valid)
                return false;
        }
        position = { moved[0], moved[1], moved[2] };
        feedRate = feed;
        return true;
    }

private:
    // Reads the word's number; false when the word is not plain. haveValue tells whether the
    // number was one (a lone "-" is not).
    bool readNumber(float& value)
    {
        const char* start = p;
        bool negative = p < end && *p == '-';
        p += negative ? 1 : 0;
        std::uint32_t mantissa = 0;
        int digits = 0;
        int fraction = 0;
        for (; p < end && isDigit(*p) && digits < 9; ++p, ++digits)
            mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
        if (p < end && *p == '.') {
            for (++p; p < end && isDigit(*p) && digits < 9; ++p, ++digits, ++fraction)
                mantissa = mantissa * 10u + static_cast<unsigned>(*p - '0');
        }
        if (digits > 0 && mantissa <= kExactMantissa && (p == end || isSeparator(*p))) {
            // An exact mantissa over an exact power of ten, as in the short path of parseNumber.
            float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
            value = negative ? -magnitude : magnitude;
            haveValue = true;
            return true;
        }
        // Longer or odd numbers ("1-2", "-") take the general conversion of the whole word.
        p = start;
        if (!skipNumber())
            return false;
        haveValue = parseNumber(start, p, value);
        return true;
    }

    bool skipNumber()
    {
        const char* start = p;
        while (p < end && isRunCharacter(*p))
            ++p;
        return p != start && (p == end || isSeparator(*p));
    }

    const char* p = nullptr;
    const char* end = nullptr;
    bool haveValue = false;
};

}  // namespace

float calculateMagnitude(const CIwFVec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

float innerProduct(const CIwFVec3& a, const CIwFVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

CIwFVec3 crossProduct(const CIwFVec3& a, const CIwFVec3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

CIwFVec3 unitNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    CIwFVec3 n = crossProduct(b - a, c - a);
    float length = calculateMagnitude(n);
    return length > 0.0f ? n / length : n;
}

CIwFVec3 averageOfTwoNormals(const CIwFVec3& a, const CIwFVec3& b) { return (a + b) * 0.5f; }

namespace {

// A move that does not cross the bed has no width direction: its strand would be NaN corners.
bool hasWidth(const CIwFVec3& p, const CIwFVec3& c)
{
    float dx = c.x - p.x;
    float dy = c.y - p.y;
    float length = std::sqrt(dx * dx + dy * dy);
    return length > 0.0f && std::isfinite(length) && std::isfinite(p.z) && std::isfinite(c.z);
}

}  // namespace

// Strands of a large file are built on worker threads one chunk at a time, in the order of
// the file, while the reading thread parses on. Every chunk is made on the reading thread and
// handed to one task; it is touched again only after that task is over. A fixed ring of move
// buffers bounds the memory held by chunks in flight.
class GCODEReader::StrandBatches {
public:
    StrandBatches()
        : pool(workerCount())
    {
        slots.resize(2 * static_cast<std::size_t>(workerCount()));
        built.push_back(std::make_unique<GCODEModel>());
        slots[0].moves.reserve(GCODEModel::kMaxVertices / 10);
    }

    void add(const StrandMove& move) { slots[current].moves.push_back(move); }

    // Hands the chunk being collected to a worker and starts the next one.
    void startChunk()
    {
        submit();
        current = (current + 1) % slots.size();
        Slot& next = slots[current];
        if (next.done.valid())
            next.done.get();
        next.moves.clear();
        next.moves.reserve(GCODEModel::kMaxVertices / 10);
        built.push_back(std::make_unique<GCODEModel>());
    }

    // Waits for every chunk and puts them, in order, in place of the last of chunks.
    void finish(std::vector<GCODEModel>& chunks)
    {
        submit();
        for (Slot& slot : slots) {
            if (slot.done.valid())
                slot.done.get();
        }
        chunks.back() = std::move(*built.front());
        for (std::size_t k = 1; k < built.size(); ++k)
            chunks.push_back(std::move(*built[k]));
        built.clear();
    }

    void calcColours(std::vector<GCODEModel>& chunks)
    {
        std::vector<std::future<void>> done;
        done.reserve(chunks.size());
        for (GCODEModel& chunk : chunks)
            done.push_back(pool.add_task([&chunk] { chunk.calcColours(); }));
        for (std::future<void>& one : done)
            one.get();
    }

private:
    struct Slot {
        std::vector<StrandMove> moves;
        std::future<void> done;
    };

    static int workerCount()
    {
        unsigned cores = std::thread::hardware_concurrency();
        return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 7u));
    }

    void submit()
    {
        Slot& slot = slots[current];
        GCODEModel* chunk = built.back().get();
        slot.done = pool.add_task([chunk, &slot] {
            for (const StrandMove& move : slot.moves)
                addStrand(*chunk, move);
        });
    }

    std::vector<std::unique_ptr<GCODEModel>> built;
    std::vector<Slot> slots;
    std::size_t current = 0;
    // Last, so that it is joined before the chunks and buffers its tasks use go.
    WorkersPool<void> pool;
};

bool XYZabs(std::string_view line, CIwFVec3& position)
{
    // 1.
    if (line.size() < 3)
        return false;
    // 2-3. The first two characters are the command.
    bool foundXY = false;
    int axis = -1;
    std::size_t numberStart = 0;
    auto store = [&](std::size_t end) {
        float number = 0.0f;
        if (numberAt(line.substr(0, end), numberStart, number))
            position[axis] = number;
    };
    for (std::size_t i = 2; i < line.size(); ++i) {
        char c = line[i];
        if (c == 'X' || c == 'Y' || c == 'Z') {
            axis = c - 'X';
            numberStart = i + 1;
            if (axis < 2)
                foundXY = true;
        } else if (!isNumberCharacter(c) && axis >= 0) {
            store(i);
            bool wasZ = axis == 2;
            axis = -1;
            if (wasZ)
                return foundXY;
        }
    }
    if (axis >= 0)
        store(line.size());
    // 4.
    return foundXY;
}

bool XYZrel(std::string_view line, CIwFVec3& position) { return scanXYZ<true>(line, position); }

bool XYZabsO(std::string_view line, CIwFVec3& position) { return scanXYZ<false>(line, position); }

GCODEReader::GCODEReader(std::shared_ptr<GCODEModelsContainer> container)
    : models(container ? std::move(container) : std::make_shared<GCODEModelsContainer>())
{
    // An unused container keeps the speed range of the files read before it.
    if (!models->chunks.empty())
        models->clear();
}

void GCODEReader::readGCODEFile(const char* path)
{
    // 1.
    input.reset(path ? std::fopen(path, "rb") : nullptr);
    if (!input)
        return;
    // 2-6.
    SDL_Log("Loading GCode file");
    std::uint64_t start = r3aTimerGetUST();
    processGCODEData();
    input.reset();
    SDL_Log("Finished GCode file = %f", static_cast<double>(r3aTimerGetUST() - start) / 1000.0);
    models->loaded = true;
}

void GCODEReader::processGCODEData()
{
    // 1.
    models->chunks.emplace_back();
    chunkVertexCount = 0;
    // 2-3. Lines are cut from large blocks; a line split between two blocks is joined first.
    // A file larger than one block has its strands built on worker threads, chunk by chunk,
    // while this thread reads on; a smaller one is done here.
    std::int32_t lines = 0;
    std::string carry;
    std::vector<char> block(kBlockSize);
    std::unique_ptr<StrandBatches> workers;
    std::size_t got = 0;
    for (bool first = true; input && (got = std::fread(block.data(), 1, block.size(), input.get())) > 0; first = false) {
        if (first && got == block.size())
            workers = std::make_unique<StrandBatches>();
        batches = workers.get();
        std::size_t start = 0;
        while (const void* found = std::memchr(block.data() + start, '\n', got - start)) {
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
            if (carry.empty()) {
                handleLine(std::string_view(block.data() + start, end - start));
            } else {
                carry.append(block.data() + start, end - start);
                handleLine(carry);
                carry.clear();
            }
            ++lines;
            start = end + 1;
        }
        carry.append(block.data() + start, got - start);
    }
    if (!carry.empty()) {
        handleLine(carry);
        ++lines;
    }
    batches = nullptr;
    if (workers)
        workers->finish(models->chunks);
    // 4.
    models->lineCount = lines;
    if (workers)
        workers->calcColours(models->chunks);
    else
        models->calcColours();
}

void GCODEReader::handleLine(std::string_view line)
{
    // Words in a comment are no part of the command.
    std::size_t comment = line.find(';');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    if (line.size() < 2 || line[0] != 'G')
        return;
    currentLine = line;
    char third = line.size() > 2 ? line[2] : '\0';
    switch (line[1]) {
    case '0':
    case '1':
        if (third != '0' && third != '1' && third != '2')
            G0pretty(0);
        break;
    case '2':
        if (third == '8')
            G28();
        else if (third == '1')
            G21();
        break;
    case '9':
        if (third == '2')
            G92();
        else if (third == '1')
            G91();
        else if (third == '0')
            G90();
        break;
    default:
        break;
    }
}

void GCODEReader::G28()
{
    bool x = hasLetter(currentLine, 'X');
    bool y = hasLetter(currentLine, 'Y');
    bool z = hasLetter(currentLine, 'Z');
    if (!x && !y && !z)
        x = y = z = true;
    if (x)
        currentPosition.x = 0.0f;
    if (y)
        currentPosition.y = 0.0f;
    if (z)
        currentPosition.z = 0.0f;
    previousPosition = currentPosition;
}

void GCODEReader::G92()
{
    numberAfterLetter(currentLine, 'X', currentPosition.x);
    numberAfterLetter(currentLine, 'Y', currentPosition.y);
    numberAfterLetter(currentLine, 'Z', currentPosition.z);
}

void GCODEReader::updateSpeed(float speed)
{
    if (speed < GCODEModel::minSpeed)
        GCODEModel::minSpeed = speed;
    if (speed > GCODEModel::maxSpeed)
        GCODEModel::maxSpeed = speed;
}

void GCODEReader::G0pretty(unsigned)
{
    // 1-3.
    previousPosition = currentPosition;
    PlainMove plain;
    bool prints = false;
    if (plain.read(currentLine, relativeMode, currentPosition, feedRate)) {
        prints = plain.prints;
    } else {
        if (relativeMode)
            XYZrel(currentLine, currentPosition);
        else
            XYZabs(currentLine, currentPosition);
        numberAfterLetter(currentLine, 'F', feedRate);
        prints = hasLetter(currentLine, 'E');
    }
    // 4.
    if (prints)
        appendStrand(previousPosition, currentPosition);
    // 5. Before the first F word there is no speed to time a move by.
    float seconds = feedRate > 0.0f ? calculateMagnitude(currentPosition - previousPosition) / (feedRate / 60.0f) : 0.0f;
    if (std::isfinite(seconds))
        models->totalTime += static_cast<double>(seconds);
}

void GCODEReader::appendStrand(const CIwFVec3& p, const CIwFVec3& c)
{
    // Retractions and priming ("G1 E-6.5") do not move across the bed: their strand would
    // have no width direction and only NaN corners.
    if (!hasWidth(p, c))
        return;
    // 4.1-4.2.
    updateSpeed(feedRate);
    if (chunkVertexCount >= GCODEModel::kMaxVertices) {
        if (batches)
            batches->startChunk();
        else
            models->chunks.emplace_back();
        chunkVertexCount = 0;
    }
    // 4.3-4.6.
    chunkVertexCount += 10;
    models->totalVertexCount += 10;
    if (batches)
        batches->add({ p, c, feedRate });
    else
        addStrand(models->chunks.back(), { p, c, feedRate });
}

void GCODEReader::addStrand(GCODEModel& chunk, const StrandMove& move)
{
    const CIwFVec3& p = move.from;
    const CIwFVec3& c = move.to;
    float dx = c.x - p.x;
    float dy = c.y - p.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // 4.3.
    float sx = kStrandHalfWidth * dy / length;
    float sy = kStrandHalfWidth * dx / length;
    const CIwFVec3 v[10] = {
        { p.x, p.y, p.z + kStrandHeight },  { p.x, p.y, p.z + kStrandHeight }, { c.x, c.y, c.z + kStrandHeight },
        { p.x + sx, p.y - sy, p.z },        { c.x + sx, c.y - sy, c.z },       { p.x - sx, p.y + sy, p.z },
        { c.x - sx, c.y + sy, c.z },        { p.x, p.y, p.z + kStrandHeight }, { c.x, c.y, c.z + kStrandHeight },
        { c.x, c.y, c.z + kStrandHeight },
    };
    chunk.vertices.insert(chunk.vertices.end(), std::begin(v), std::end(v));
    // 4.5.
    chunk.speeds.insert(chunk.speeds.end(), 10, move.feedRate);
    // 4.6.
    CIwFVec3 n1 = unitNormal(v[1], v[2], v[3]);
    CIwFVec3 n2 = unitNormal(v[3], v[4], v[5]);
    CIwFVec3 n3 = unitNormal(v[1], v[6], v[5]);
    CIwFVec3 right = averageOfTwoNormals(n1, n2);
    CIwFVec3 left = averageOfTwoNormals(n3, n2);
    const CIwFVec3 n[10] = { kUp, kUp, kUp, right, right, left, left, kUp, kUp, kUp };
    chunk.normals.insert(chunk.normals.end(), std::begin(n), std::end(n));
}
