#pragma once

// Runs admesh, an independent mesh checker, over an STL file and reads figures out of its report.
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

namespace t3dtest {

// admesh's whole report; empty when it could not be started. The path is a test's own temporary
// file; it is quoted all the same.
inline std::string runAdmesh(const std::string& stlPath)
{
    const std::string command = "admesh '" + stlPath + "' 2>&1";
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

// The number after "name :" in an admesh report, or -1e30 when the report lacks it.
inline double admeshStatistic(const std::string& report, const std::string& name)
{
    const std::regex re(name + R"(\s*:\s*(-?[0-9.eE+-]+))");
    std::smatch m;
    return std::regex_search(report, m, re) ? std::stod(m[1]) : -1e30;
}

}  // namespace t3dtest
