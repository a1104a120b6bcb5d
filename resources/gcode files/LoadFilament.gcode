G90 ; absolute positions: the manual controls leave relative moves on
M82 ; absolute extrusion
; Kovo filament load: feeds the new filament through the feed tube to the hot nozzle and
; purges until the new colour flows. The heater is switched off by the guide afterwards.
M109 S210 ; the nozzle must be hot before filament reaches it
G92 E0
G1 E90 F1200 ; through the feed tube
G1 E120 F150 ; purge slowly through the nozzle
G92 E0
G1 E-1 F1800 ; relieve the pressure so the nozzle does not ooze
G92 E0
