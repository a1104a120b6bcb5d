#pragma once

// Runs admesh, an independent mesh checker, over an STL file and reads figures out of its report.
#include <regex>
#include <string>

#include "tests/support/ToolRun.h"

namespace t3dtest {

// admesh's whole report; empty when it could not be started.
inline std::string runAdmesh(const std::string& stlPath)
{
    return runTool({ "admesh", stlPath });
}

// The number after "name :" (or "name =", as the size lines have it) in an admesh report, or
// -1e30 when the report lacks it.
inline double admeshStatistic(const std::string& report, const std::string& name)
{
    const std::regex re(name + R"(\s*[:=]\s*(-?[0-9.eE+-]+))");
    std::smatch m;
    return std::regex_search(report, m, re) ? std::stod(m[1]) : -1e30;
}

// The figures of an admesh report that say whether a mesh is a sound solid; a count the report
// lacks reads -1.
struct AdmeshReport {
    bool ran = false;
    int facets = -1;            // as read
    int parts = -1;
    double volume = 0.0;        // after admesh's own fixes; positive for outward-facing solids
    int degenerate = -1;        // zero-area facets dropped
    int disconnected = -1;      // facets with an open edge, before any repair
    int edgesFixed = -1;        // edges that needed the nearby search
    int facetsAdded = -1;       // holes filled
    int facetsReversed = -1;    // facets facing the wrong way
    int backwardsEdges = -1;
    std::string text;
};

inline AdmeshReport admeshReport(const std::string& stlPath)
{
    AdmeshReport r;
    r.text = runAdmesh(stlPath);
    const auto count = [&r](const char* name) {
        const double value = admeshStatistic(r.text, name);
        return value == -1e30 ? -1 : int(value);
    };
    r.ran = r.text.find("Number of facets") != std::string::npos;
    r.facets = count("Number of facets");
    r.parts = count("Number of parts");
    const double volume = admeshStatistic(r.text, "Volume");
    r.volume = volume == -1e30 ? 0.0 : volume;
    r.degenerate = count("Degenerate facets");
    r.disconnected = count("Total disconnected facets");
    r.edgesFixed = count("Edges fixed");
    r.facetsAdded = count("Facets added");
    r.facetsReversed = count("Facets reversed");
    r.backwardsEdges = count("Backwards edges");
    return r;
}

}  // namespace t3dtest
