#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One printer the application knows: the placeholder, a printer the agent reports, or a
// custom printer of the user. A plain value, copied wherever it goes.
struct PSAPrinter {
    // Availability values.
    static constexpr std::int32_t kUnavailable = 0;  // placeholder, template, agent printer in error
    static constexpr std::int32_t kAgentPrinter = 1;
    static constexpr std::int32_t kCustomPrinter = 2;

    PSAPrinter() = default;
    // A custom printer from the add-printer forms; bedSize holds x, y, z.
    PSAPrinter(std::string serial, std::string name, bool centerOrigin, const std::vector<float>& bedSize,
               bool heatedBed, int bedShape, std::string startGcode, std::string endGcode, bool wipe);
    // Every setting at once, as the template, the printer store and the predefined printers
    // give them (note maxZrez before minZrez).
    PSAPrinter(std::string myPrinterName, std::string mySerialCode, std::string PrintTime,
               std::string RunTime, std::string myStartGcode, double bedX, double bedY, double bedZ,
               double maxZrez, double minZrez, double originX, double originY, double originZ,
               std::string myEndGcode, int bedShape, bool centerOrigin, bool bed, bool ex0, bool ex1,
               bool wipe, double warmUpX, double warmUpY, double warmUpZ);

    std::string key() const { return myPrinterName + "-" + mySerialCode; }
    // The name a person reads wherever the printer is listed: its own name, followed by its
    // serial in parentheses unless it has none ("?") or stands for no printer.
    std::string displayName() const
    {
        if (mySerialCode.empty() || mySerialCode == "?" || mySerialCode == "Disconnected")
            return myPrinterName;
        return myPrinterName + " (" + mySerialCode + ")";
    }
    // Everything of the printer that its G-code is made from, as one text: the model (its name
    // picks the start code), the bed, the origin, the start and end code and the hardware the
    // settings name. Two printers with the same text take the same G-code; the serial code and
    // what the printer reports (status, temperature, job) are no part of it.
    std::string gcodeDefinition() const;

    float bedX = 0, bedY = 0, bedZ = 0;
    float originX = 0, originY = 0, originZ = 0;
    float minZrez = 0, maxZrez = 0;
    float warmUpX = 0, warmUpY = 0, warmUpZ = 0;
    std::int32_t bedShape = 1;
    bool bed = false;
    bool ex0 = false;
    bool ex1 = false;
    bool centerOrigin = false;
    bool wipe = false;
    float extruder0temp = 0;
    std::string mySerialCode;
    std::string myPrinterName;
    std::string PrintTime;
    std::string RunTime;
    std::int32_t currentgcodeline = 0;
    std::string jobuuid;
    std::string lasterror;
    std::int32_t availability = kUnavailable;
    std::string myStartGcode;
    std::string myEndGcode;
    std::string printerstatus = "disconnected";
};
