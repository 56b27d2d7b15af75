O;Route;Coração
P;1;2;Baía;31/12/1999 23:59:59
O;buoy;b
P;1;1
O;URL;n;1;2;3;u
