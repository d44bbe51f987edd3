// Includes a folder that includes this one back.
#pragma once
#include "wiring/wiring.h"
