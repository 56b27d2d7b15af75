; The shipped world chart seen whole.
O;Chart;world.cht;   0.00000;   0.00000; 360.00000

