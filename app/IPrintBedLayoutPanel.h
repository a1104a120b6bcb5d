#pragma once

// What the main screen asks of print mode's row of beds: a look at the jobs now.
class IPrintBedLayoutPanel {
public:
    virtual ~IPrintBedLayoutPanel() = default;
    // Brings the tiles up to the print jobs: a tile for each new job, each tile's message and
    // picture, and the slicing dialog closed or told of a failure once the beds have come back.
    virtual void refresh() = 0;
};
