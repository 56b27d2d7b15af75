O;Route;R
P;12x34.5
P;10;20
