#include "printing/GCODEReader.h"

#include <cmath>
#include <cstring>

#include <SDL_log.h>

#include "graphics/r3a.h"

namespace {

constexpr float kStrandHalfWidth = 0.3f;
constexpr float kStrandHeight = 0.3f;
const CIwFVec3 kUp { 0.0f, 1.0f, 0.0f };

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
    return parseGCODENumber(line.data() + pos, line.data() + line.size(), value);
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

bool XYZabs(std::string_view line, CIwFVec3& position)
{
    // A line too short for a command and a coordinate moves nothing.
    if (line.size() < 3)
        return false;
    // The first two characters are the command.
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
    // Only a line that names X or Y is a move.
    return foundXY;
}

bool XYZrel(std::string_view line, CIwFVec3& position) { return scanXYZ<true>(line, position); }

bool XYZabsO(std::string_view line, CIwFVec3& position) { return scanXYZ<false>(line, position); }

GCODEReader::GCODEReader(std::shared_ptr<GCODEModelsContainer> container)
    : models(container ? std::move(container) : std::make_shared<GCODEModelsContainer>())
{
    // An unused container keeps the speed range of the files read before it. A used one is
    // emptied with its chunks' arrays kept, for this reading to fill again.
    if (!models->chunks.empty())
        models->recycle();
}

void GCODEReader::readGCODEFile(const char* path)
{
    // A file that does not open leaves the models empty.
    input.reset(path ? std::fopen(path, "rb") : nullptr);
    if (!input)
        return;
    // The file is read and timed, and the models marked loaded.
    SDL_Log("Loading GCode file");
    std::uint64_t start = r3aTimerGetUST();
    processGCODEData();
    input.reset();
    SDL_Log("Finished GCode file = %f", static_cast<double>(r3aTimerGetUST() - start) / 1000.0);
    models->loaded = true;
    ++models->revision;
}

std::size_t GCODEReader::firstBlockSize(std::FILE* file)
{
    if (!file)
        return 1;
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return kBlockSize;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return kBlockSize;
    if (end < here)
        return kBlockSize;
    const auto left = static_cast<std::size_t>(end - here);
    return left < kBlockSize ? left + 1 : kBlockSize;
}

void GCODEReader::processGCODEData()
{
    chunkVertexCount = 0;
    // A file larger than one block is split into lines and read ahead by worker threads,
    // which also build its strands and append its chunks at the end; a smaller one is read
    // here, starting with one chunk, and no worker is started for it. A file known to be
    // smaller gets a buffer of its own size (one byte more, so that reading it whole tells it
    // apart from a full block).
    GCODEReadBuffer first(firstBlockSize(input.get()));
    std::size_t got = input ? std::fread(first.data(), 1, first.size(), input.get()) : 0;
    std::unique_ptr<GCODEReadingWorkers> helpers;
    std::int32_t lines = 0;
    if (got == first.size()) {
        helpers = std::make_unique<GCODEReadingWorkers>(&GCODEReader::addStrand, *models);
        workers = helpers.get();
        try {
            lines = readWithWorkers(std::move(first));
        } catch (...) {
            workers = nullptr;
            throw;
        }
        workers = nullptr;
        helpers->finish(models->chunks);
    } else {
        models->chunks.push_back(models->takeChunk());
        lines = readHere(first, got);
    }
    // The line count, and the strands' colours by speed.
    models->lineCount = lines;
    if (helpers)
        helpers->calcColours(models->chunks);
    else
        models->calcColours();
}

// Lines are cut from large blocks; a line split between two blocks is joined first.
std::int32_t GCODEReader::readHere(GCODEReadBuffer& block, std::size_t got)
{
    std::int32_t lines = 0;
    std::string carry;
    for (bool first = true; first || (input && (got = std::fread(block.data(), 1, block.size(), input.get())) > 0);
         first = false) {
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
    return lines;
}

std::int32_t GCODEReader::readWithWorkers(GCODEReadBuffer first)
{
    std::int32_t lines = 0;
    std::string carry;
    workers->startReading(input.get(), std::move(first));
    while (const GCODEReadingWorkers::Block* block = workers->nextBlock()) {
        if (!block->hasLineEnd) {
            carry.append(block->head);
            continue;
        }
        carry.append(block->head);
        handleLine(carry);
        ++lines;
        for (const GCODEReadingWorkers::LineRecord& record : block->records) {
            if (record.text.empty())
                applyMove(record.words);
            else
                handleLine(record.text);
        }
        lines += block->lines;
        carry.assign(block->tail);
    }
    if (!carry.empty()) {
        handleLine(carry);
        ++lines;
    }
    return lines;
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
    GCODEMoveWords words;
    if (words.read(currentLine)) {
        applyMove(words);
        return;
    }
    // A line the word reader cannot take is scanned for its coordinates and feed rate.
    previousPosition = currentPosition;
    if (relativeMode)
        XYZrel(currentLine, currentPosition);
    else
        XYZabs(currentLine, currentPosition);
    numberAfterLetter(currentLine, 'F', feedRate);
    finishMove(hasLetter(currentLine, 'E'));
}

void GCODEReader::applyMove(const GCODEMoveWords& words)
{
    // The position before, the new one and the feed rate.
    previousPosition = currentPosition;
    words.applyTo(currentPosition, feedRate, relativeMode);
    finishMove(words.prints());
}

void GCODEReader::finishMove(bool prints)
{
    // A printing move lays a strand.
    if (prints)
        appendStrand(previousPosition, currentPosition);
    // Before the first F word there is no speed to time a move by.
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
    // The speed range grows; a full chunk starts a new one.
    updateSpeed(feedRate);
    if (chunkVertexCount >= GCODEModel::kMaxVertices) {
        if (workers)
            workers->startChunk();
        else
            models->chunks.push_back(models->takeChunk());
        chunkVertexCount = 0;
    }
    // Every strand is ten vertices, built here or by a worker.
    chunkVertexCount += 10;
    models->totalVertexCount += 10;
    if (workers)
        workers->addStrand({ p, c, feedRate });
    else
        addStrand(models->chunks.back(), { p, c, feedRate });
}

void GCODEReader::addStrand(GCODEModel& chunk, const GCODEStrandMove& move)
{
    const CIwFVec3& p = move.from;
    const CIwFVec3& c = move.to;
    float dx = c.x - p.x;
    float dy = c.y - p.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // The strand is a ridge over the move: its top at the strand's height, its feet half a width to either side.
    float sx = kStrandHalfWidth * dy / length;
    float sy = kStrandHalfWidth * dx / length;
    const CIwFVec3 v[10] = {
        { p.x, p.y, p.z + kStrandHeight },  { p.x, p.y, p.z + kStrandHeight }, { c.x, c.y, c.z + kStrandHeight },
        { p.x + sx, p.y - sy, p.z },        { c.x + sx, c.y - sy, c.z },       { p.x - sx, p.y + sy, p.z },
        { c.x - sx, c.y + sy, c.z },        { p.x, p.y, p.z + kStrandHeight }, { c.x, c.y, c.z + kStrandHeight },
        { c.x, c.y, c.z + kStrandHeight },
    };
    chunk.vertices.insert(chunk.vertices.end(), std::begin(v), std::end(v));
    // Every vertex carries the move's speed, which colours it.
    chunk.speeds.insert(chunk.speeds.end(), 10, move.feedRate);
    // Normals: up on the ridge and the ends, averaged over the faces on each side.
    CIwFVec3 n1 = unitNormal(v[1], v[2], v[3]);
    CIwFVec3 n2 = unitNormal(v[3], v[4], v[5]);
    CIwFVec3 n3 = unitNormal(v[1], v[6], v[5]);
    CIwFVec3 right = averageOfTwoNormals(n1, n2);
    CIwFVec3 left = averageOfTwoNormals(n3, n2);
    const CIwFVec3 n[10] = { kUp, kUp, kUp, right, right, left, left, kUp, kUp, kUp };
    chunk.normals.insert(chunk.normals.end(), std::begin(n), std::end(n));
}
