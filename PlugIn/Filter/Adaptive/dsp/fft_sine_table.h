#pragma once

// sin(2*pi*k/1024) for k = 0..256: the quarter-wave sine table of the orders up to 10, read at
// a stride of 2^(10 - order).
extern const double fftSineTable[257];
