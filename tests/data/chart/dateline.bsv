O;Chart;dateline.cht;   0.00000; 180.00000;  16.00000

O;Route;Across
A;Color=$000000FF
A;Visible=TRUE
P;   3.50000; 178.00000;
P;   3.50000;-178.00000;Turn

O;Track;Back
A;Color=$0000FF00
A;Visible=TRUE
P;  -3.00000;-178.50000;;01/06/2024 10:00:00
P;  -3.00000; 178.50000;;01/06/2024 11:00:00

O;URL;Buoy;   0.50000;-179.50000;   0.10000;http://example.com/buoy;BOAT
