#pragma once

// What the main screen asks of print mode's row of beds: a look at the jobs now.
class IPrintBedLayoutPanel {
public:
    virtual ~IPrintBedLayoutPanel() = default;
    // Brings the tiles up to the print jobs: a tile for each new job, each tile's message and
    // picture, and the slicing dialog closed or told of a failure once the beds have come back.
    virtual void refresh() = 0;
    // Chooses the first bed that failed, as a press on its tile would, when no bed is chosen and
    // none is being sliced: entering print mode with no bed that could be sliced shows why the
    // first could not. False when there is no such bed, or a bed is chosen already.
    virtual bool chooseFirstFailedBed() = 0;
};
