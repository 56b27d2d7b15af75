O;Chart;coast.cht;  38.50000;   9.25000;   1.66500
A;seacolor=$00000000

O;Route;Leg
A;Color=$000000FF
A;Visible=TRUE
P;  38.40000;   9.20000;Start
P;  38.60000;   9.40000;

O;Track;Log
A;GpsTrack=TRUE
P;  38.40000;   9.20000;;05/03/2024 13:45:10
P;  38.41000;   9.21000;;05/03/2024

O;URL;Harbour;  38.50000;   9.25000;   0.10000;http://example.org/;ANCOR
