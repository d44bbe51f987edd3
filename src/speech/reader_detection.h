// Which way the program speaks: the first screen reader found running, in
// the order of the table of readers (reader_table.h: JAWS, Window-Eyes, NVDA),
// or the no-reader route when none is.
//
// The speech thread looks the reader up once for each run of requests it
// carries out one after the other, so a reader started or closed while the
// program runs is used, or left, from the next run on.
#pragma once

#include "speech/reader_driver.h"

const ReaderDriver& DetectReader();
