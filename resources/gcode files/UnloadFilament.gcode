G90 ; absolute positions: the manual controls leave relative moves on
M82 ; absolute extrusion
; Kovo filament unload: warms the filament in the nozzle, pushes a little so the tip is soft
; and round, then draws it back out of the feed tube.
M109 S210 ; the filament must be molten to come out cleanly
G92 E0
G1 E10 F300 ; push a little to soften the tip
G1 E5 F1800 ; pull back quickly so the tip breaks off clean
G1 E-100 F1800 ; out of the feed tube
G92 E0
M84 E ; let the user pull the rest out by hand
