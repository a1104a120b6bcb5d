/*
 * Fills in a printer's settings through two constructors and renders those its G-code depends on
 * as one text. The constructor taking a bed size vector sets defaults and derives the origin,
 * while the other stores what it is given, narrowed to float. PSAPrintJob::madeFor compares the
 * text with the one kept in the job.
 */
#include "printing/PSAPrinter.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// Any code other than 1 becomes 0, so 2 and -1 give the same definition text.
std::int32_t normalisedShape(int bedShape) { return bedShape == 1 ? 1 : 0; }

}  // namespace

PSAPrinter::PSAPrinter(std::string serial, std::string name, bool centerOrigin_,
                       const std::vector<float>& bedSize, bool heatedBed, int bedShape_,
                       std::string startGcode, std::string endGcode, bool wipe_)
{
    // Checked before any element is read; elements past the third are ignored.
    if (bedSize.size() < 3)
        throw std::invalid_argument("a printer's bed size needs x, y and z");
    myPrinterName = std::move(name);
    // displayName() leaves "?" out, and key() then ends in "-?".
    mySerialCode = serial.empty() ? "?" : std::move(serial);
    bedX = bedSize[0];
    bedY = bedSize[1];
    bedZ = bedSize[2];
    minZrez = 10;
    maxZrez = 300;
    bedShape = normalisedShape(bedShape_);
    centerOrigin = centerOrigin_;
    // Without a centred origin both points lie at half the bed: 220 by 200 gives 110 and 100.
    // Otherwise they keep their zero defaults.
    if (!centerOrigin) {
        originX = warmUpX = bedX * 0.5f;
        originY = warmUpY = bedY * 0.5f;
    }
    bed = heatedBed;
    ex0 = true;
    wipe = wipe_;
    myStartGcode = std::move(startGcode);
    myEndGcode = std::move(endGcode);
    // Replaces the default "disconnected"; availability stays kUnavailable.
    printerstatus.clear();
}

// Unlike the constructor above, this one keeps an empty serial as it is and leaves the status
// "disconnected".
PSAPrinter::PSAPrinter(std::string myPrinterName_, std::string mySerialCode_, std::string PrintTime_,
                       std::string RunTime_, std::string myStartGcode_, double bedX_, double bedY_,
                       double bedZ_, double maxZrez_, double minZrez_, double originX_, double originY_,
                       double originZ_, std::string myEndGcode_, int bedShape_, bool centerOrigin_,
                       bool bed_, bool ex0_, bool ex1_, bool wipe_, double warmUpX_, double warmUpY_,
                       double warmUpZ_)
    : bedX(static_cast<float>(bedX_)), bedY(static_cast<float>(bedY_)), bedZ(static_cast<float>(bedZ_)),
      originX(static_cast<float>(originX_)), originY(static_cast<float>(originY_)),
      originZ(static_cast<float>(originZ_)), minZrez(static_cast<float>(minZrez_)),
      maxZrez(static_cast<float>(maxZrez_)), warmUpX(static_cast<float>(warmUpX_)),
      warmUpY(static_cast<float>(warmUpY_)), warmUpZ(static_cast<float>(warmUpZ_)),
      bedShape(normalisedShape(bedShape_)), bed(bed_), ex0(ex0_), ex1(ex1_),
      centerOrigin(centerOrigin_), wipe(wipe_), mySerialCode(std::move(mySerialCode_)),
      myPrinterName(std::move(myPrinterName_)), PrintTime(std::move(PrintTime_)),
      RunTime(std::move(RunTime_)), myStartGcode(std::move(myStartGcode_)),
      myEndGcode(std::move(myEndGcode_))
{
}

std::string PSAPrinter::gcodeDefinition() const
{
    // Numbers with every digit a float holds, so that any edit of a size shows.
    std::string text;
    auto number = [&text](double value) {
        char digits[40];
        // Nine significant digits tell any two floats apart: 0.1f becomes 0.100000001.
        std::snprintf(digits, sizeof digits, "%.9g\n", value);
        text += digits;
    };
    // Start "ab" with end "c" gives 2:ab and 1:c, while "a" with "bc" gives 1:a and 2:bc.
    auto words = [&text](const std::string& value) {
        // Length first: no start code can pass for a start and an end code together.
        text += std::to_string(value.size()) + ":" + value + "\n";
    };
    words(myPrinterName);
    for (float value : { bedX, bedY, bedZ, originX, originY, originZ, minZrez, maxZrez, warmUpX, warmUpY, warmUpZ })
        number(value);
    // One character per flag, so the five need no separators.
    for (bool flag : { bed, ex0, ex1, centerOrigin, wipe })
        text += flag ? "1" : "0";
    text += "\n" + std::to_string(bedShape) + "\n";
    words(myStartGcode);
    words(myEndGcode);
    return text;
}
