#pragma once

#include <list>
#include <memory>

#include <rapidjson/document.h>

#include "cloud/CloudEntry.h"
#include "core/SerializableParam.h"

// The changes between two states of a library index: entries added, deleted, and entries whose
// index line changed ("moves": moved, renamed or given other variables). Exchanged with the web
// API as {"additions":[...],"deletions":[...],"moves":[...]}, each an array of index lines.
class CloudDiff : public SerializableParam {
public:
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override;
    // Appends the lines of the three arrays; false at the first line the reader rejects.
    bool Populate(const rapidjson::Value& object);
    bool empty() const { return additions.empty() && deletions.empty() && moves.empty(); }
    void clear();

    std::list<std::shared_ptr<CloudEntry>> additions;
    std::list<std::shared_ptr<CloudEntry>> deletions;
    std::list<std::shared_ptr<CloudEntry>> moves;
};
